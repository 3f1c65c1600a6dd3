/*
 * Face matching through fontconfig with the fallback to "Arial"'s face, and
 * a small cache of the answers.
 */
#include "platform/gdi/font/face_resolver.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

namespace font {
namespace {

// Windows faces and the families that stand in for them with the same
// metrics; fontconfig's own aliases pick these, the table only tells a
// deliberate substitute from a generic fallback.
struct Alias {
    std::string_view windowsName;
    std::string_view family;
};
constexpr Alias kAliases[] = {
    {"arial", "liberation sans"},        {"arial", "arimo"},
    {"times new roman", "liberation serif"}, {"times new roman", "tinos"},
    {"courier new", "liberation mono"},  {"courier new", "cousine"},
    {"verdana", "dejavu sans"},
};

// The name the fallback resolves, and that is taken whatever it matches.
constexpr std::string_view kFallbackName = "Arial";

struct Match {
    FaceChoice choice;
    bool nameFound = false;
};

// One fontconfig query; the caller holds the resolver lock, since
// fontconfig's configuration is process-wide state.
std::optional<Match> matchName(std::string_view name, int32_t weight, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    const std::string nameCopy(name);
    if (!nameCopy.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(nameCopy.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return std::nullopt;

    std::optional<Match> match;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
        match.emplace();
        match->choice.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) match->choice.index = index;
        const std::string wanted = lowerAscii(name);
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
            const std::string lower = lowerAscii(reinterpret_cast<const char*>(family));
            if (i == 0) match->choice.family = reinterpret_cast<const char*>(family);
            if (!wanted.empty() && (lower == wanted || isKnownAlias(wanted, lower))) match->nameFound = true;
        }
        // fontconfig's own rules may already have marked the match for
        // synthesis (a shear matrix, embolden) and changed its slant and
        // weight to what was asked; either way the face file lacks the style.
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        FcMatrix* matrix = nullptr;
        const bool sheared = FcPatternGetMatrix(found, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
                             matrix->xy != 0.0;
        match->choice.synthItalic = italic && (slant == FC_SLANT_ROMAN || sheared);
        int foundWeight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &foundWeight);
        FcBool embolden = FcFalse;
        FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden);
        match->choice.synthBold = weight >= 600 && (foundWeight < FC_WEIGHT_DEMIBOLD || embolden);
    }
    FcPatternDestroy(found);
    return match;
}

struct ResolverCache {
    std::mutex mutex;
    bool initialised = false;
    std::map<std::tuple<std::string, int32_t, bool>, std::optional<FaceChoice>> answers;
};

ResolverCache& cache()
{
    static ResolverCache* instance = new ResolverCache;
    return *instance;
}

// Pages can make up any number of names; past this many the answers are
// forgotten and found again.
constexpr size_t kMaxAnswers = 1024;

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a block or two while it parses its configuration files
// (inside FcInit, once per process). Programs built with the leak checker
// that reach fonts would fail on it, so the checker is told to let blocks
// allocated inside fontconfig pass: the library has no frame pointers, so
// the checker's stacks end there and cannot name the entry point. Weak, so
// that a program's own list takes precedence.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isKnownAlias(std::string_view requested, std::string_view family)
{
    for (const Alias& a : kAliases) {
        if (a.windowsName == requested && a.family == family) return true;
    }
    return false;
}

std::optional<FaceChoice> resolveFace(std::string_view name, int32_t weight, bool italic)
{
    ResolverCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto key = std::make_tuple(lowerAscii(name), weight, italic);
    if (auto found = c.answers.find(key); found != c.answers.end()) return found->second;
    if (!c.initialised) {
        FcInit();
        c.initialised = true;
    }

    std::optional<FaceChoice> answer;
    if (std::optional<Match> match = matchName(name, weight, italic); match && match->nameFound) {
        answer = match->choice;
    } else if (std::optional<Match> fallback = matchName(kFallbackName, weight, italic)) {
        answer = fallback->choice;
    }
    if (c.answers.size() >= kMaxAnswers) c.answers.clear();
    c.answers.emplace(std::move(key), answer);
    return answer;
}

} // namespace font
