/*
 * openFont and the fonts it hands out. A request is looked up first in a
 * table of recent requests, so the make-and-delete-per-call pattern of the
 * component costs one hash lookup; a new request resolves its face, works
 * out its size and shares the sized font (metrics, advances, glyphs) with
 * every other request for the same face, size and synthesis.
 */
#include "platform/gdi/font/font_engine.h"

#include "platform/codepage/codepage.h"
#include "platform/gdi/font/face_resolver.h"
#include "platform/gdi/font/sized_font.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <unordered_map>

namespace font {
namespace {

// The platform keeps at most this many characters of a face name.
constexpr size_t kMaxFaceNameLength = 31;
// Requests and sized fonts remembered; past this the tables start over
// (fonts already handed out stay valid).
constexpr size_t kMaxRememberedRequests = 512;

class FontImpl final : public Font {
public:
    FontImpl(std::shared_ptr<const SizedFont> sized, std::string family, bool underline, bool strikeOut)
        : sized_(std::move(sized)), family_(std::move(family)), underline_(underline), strikeOut_(strikeOut)
    {
    }

    const TextMetrics& metrics() const override { return sized_->metrics(); }
    const std::string& familyName() const override { return family_; }

    void measure(const uint8_t* text, size_t count, int32_t* cx, int32_t* cy) const override
    {
        if (!text || count == 0) {
            *cx = 0;
            *cy = 0;
            return;
        }
        *cx = clampWidth(width(text, count));
        *cy = sized_->metrics().height;
    }

    void render(const uint8_t* text, size_t count, const std::function<void(const GlyphMask&)>& glyph,
                const std::function<void(const Bar&)>& bar) const override
    {
        render(text, count, kDefaultClip, glyph, bar);
    }

    void render(const uint8_t* text, size_t count, const Bar& clip,
                const std::function<void(const GlyphMask&)>& glyph,
                const std::function<void(const Bar&)>& bar) const override
    {
        if (!text || count == 0) return;
        // The platform clips glyphs to the cell's rows, its Windows ascent
        // and descent, so accents hinted above the ascent do not stick out.
        Bar inside = clip;
        inside.top = std::max(inside.top, 0);
        inside.bottom = std::min(inside.bottom, sized_->metrics().height);
        if (inside.left >= inside.right || inside.top >= inside.bottom) return;
        int64_t pen = 0;
        for (size_t i = 0; i < count; ++i) {
            if (pen - sized_->metrics().maxCharWidth - sized_->ppem() >= inside.right) {
                // Ink never starts further left of its pen than a glyph is
                // wide, so nothing after this can reach the clip.
                pen += sized_->advance(text[i]);
                continue;
            }
            if (glyph) sized_->drawGlyph(text[i], pen, inside, glyph);
            pen += sized_->advance(text[i]);
        }
        if (!bar || (!underline_ && !strikeOut_)) return;
        const int32_t textWidth = clampWidth(pen);
        const DesignMetrics& design = sized_->face().design();
        auto emit = [&](Bar b) {
            b.left = std::max(b.left, inside.left);
            b.right = std::min(b.right, inside.right);
            b.top = std::max(b.top, inside.top);
            b.bottom = std::min(b.bottom, inside.bottom);
            if (b.left < b.right && b.top < b.bottom) bar(b);
        };
        if (underline_) emit(underlineBar(design, sized_->ppem(), sized_->metrics(), textWidth));
        if (strikeOut_) emit(strikeOutBar(design, sized_->ppem(), sized_->metrics(), textWidth));
    }

private:
    int64_t width(const uint8_t* text, size_t count) const
    {
        int64_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum += sized_->advance(text[i]);
        return sum;
    }

    static int32_t clampWidth(int64_t w)
    {
        return static_cast<int32_t>(std::min<int64_t>(w, std::numeric_limits<int32_t>::max()));
    }

    std::shared_ptr<const SizedFont> sized_;
    std::string family_;
    bool underline_;
    bool strikeOut_;
};

struct RequestKey {
    int32_t height, weight;
    bool italic, underline, strikeOut;
    std::string face; // lower case

    bool operator==(const RequestKey&) const = default;
};

struct RequestKeyHash {
    size_t operator()(const RequestKey& k) const
    {
        size_t h = std::hash<std::string>()(k.face);
        h ^= std::hash<int64_t>()((int64_t{k.height} << 32) ^ uint32_t(k.weight)) + 0x9E3779B97F4A7C15ull + (h << 6);
        return h ^ (size_t(k.italic) | size_t(k.underline) << 1 | size_t(k.strikeOut) << 2);
    }
};

using SizedKey = std::tuple<const FontFace*, int32_t, bool, bool>;

struct FontTables {
    std::shared_mutex requestsMutex;
    std::unordered_map<RequestKey, std::shared_ptr<const Font>, RequestKeyHash> requests;
    std::mutex sizedMutex;
    std::map<SizedKey, std::weak_ptr<const SizedFont>> sized;
};

FontTables& tables()
{
    // Never destroyed, like the faces it refers to.
    static FontTables* instance = new FontTables;
    return *instance;
}

std::string toUtf8(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        const char16_t u = codepage::unicodeOf(static_cast<uint8_t>(c));
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// The face name as the platform keeps it: up to the first NUL, at most
// kMaxFaceNameLength characters.
std::string_view keptFaceName(const std::string& name)
{
    std::string_view view(name);
    view = view.substr(0, std::min(view.find('\0'), kMaxFaceNameLength));
    return view;
}

std::shared_ptr<const SizedFont> sizedFont(const std::shared_ptr<FontFace>& face, int32_t height, Synthesis synthesis)
{
    const int32_t ppem = pixelsPerEm(height, face->design());
    FontTables& t = tables();
    std::lock_guard<std::mutex> lock(t.sizedMutex);
    const SizedKey key{face.get(), ppem, synthesis.italic, synthesis.bold};
    if (auto found = t.sized.find(key); found != t.sized.end()) {
        if (auto alive = found->second.lock()) return alive;
    }
    auto made = std::make_shared<const SizedFont>(face, ppem, synthesis);
    if (!made->valid()) return nullptr;
    if (t.sized.size() >= kMaxRememberedRequests) std::erase_if(t.sized, [](const auto& e) { return e.second.expired(); });
    t.sized[key] = made;
    return made;
}

std::shared_ptr<const Font> makeFont(const FontRequest& request, std::string_view faceName, int32_t weight)
{
    std::optional<FaceChoice> choice = resolveFace(toUtf8(faceName), weight, request.italic);
    std::shared_ptr<FontFace> face = choice ? FontFace::open(choice->file, choice->index) : nullptr;
    if (!face) {
        // The match named a file FreeType cannot use: the fallback's face.
        choice = resolveFace("Arial", weight, request.italic);
        face = choice ? FontFace::open(choice->file, choice->index) : nullptr;
        if (!face) return nullptr;
    }
    auto sized = sizedFont(face, request.height, Synthesis{choice->synthItalic, choice->synthBold});
    if (!sized) return nullptr;
    return std::make_shared<const FontImpl>(std::move(sized), choice->family, request.underline, request.strikeOut);
}

} // namespace

std::shared_ptr<const Font> openFont(const FontRequest& request)
{
    const std::string_view faceName = keptFaceName(request.faceName);
    const int32_t weight = request.weight <= 0 ? 400 : std::min(request.weight, 1000);
    RequestKey key{request.height, weight, request.italic, request.underline, request.strikeOut, lowerAscii(faceName)};

    FontTables& t = tables();
    {
        std::shared_lock<std::shared_mutex> lock(t.requestsMutex);
        if (auto found = t.requests.find(key); found != t.requests.end()) return found->second;
    }
    std::shared_ptr<const Font> font = makeFont(request, faceName, weight);
    if (!font) return nullptr;
    std::unique_lock<std::shared_mutex> lock(t.requestsMutex);
    if (t.requests.size() >= kMaxRememberedRequests) t.requests.clear();
    t.requests.emplace(std::move(key), font);
    return font;
}

} // namespace font
