/*
 * Fuzz target for the drawing component: the input is a sequence of calls on
 * one ctlKanvo object, each an opcode byte followed by its arguments, made on a
 * 64x48 picture that a fixture file (written once, at start) loads. Shapes,
 * flood fills, text and the canvas calls go through the binding table into the
 * platform's graphics as a page's calls do, with the later members: blank
 * pictures of small and refused sizes, the font weight, the cell colour and
 * the JPEG quality. Saving is left out: it writes files beside the picture.
 *
 * Coordinates and sizes are whole 16-bit values, so far outside the picture
 * and huge pens are reached as often as the pixels themselves. Fonts are
 * picked from a short list, so that runs measure the drawing rather than
 * font matching of random names.
 */
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "component/ctl_kanvo.h"
#include "platform/automation/automation.h"
#include "platform/picture/picture_file.h"

namespace {

// A call's arguments, taken from the input in order; past its end, zeros.
class Arguments {
public:
    Arguments(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int16_t i16() { return int16_t(uint16_t(byte()) | uint16_t(byte()) << 8); }
    int32_t i32() { return int32_t(uint32_t(uint16_t(i16())) | uint32_t(uint16_t(i16())) << 16); }
    // Up to 16 UTF-16 units, any value (lone surrogates and NULs included).
    std::u16string text()
    {
        std::u16string s(byte() % 17, u'\0');
        for (char16_t& c : s) c = char16_t(uint16_t(i16()));
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class Bstr {
public:
    explicit Bstr(const std::u16string& text) : text_(SysAllocStringLen(text.data(), UINT(text.size()))) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* address() { return &text_; }

private:
    BSTR text_;
};

const char16_t* const kFonts[] = {u"Arial", u"DejaVu Sans", u"Liberation Serif", u"Courier New", u"", u"No Such Face"};

std::string fixturePath()
{
    static std::string path = [] {
        char name[] = "/tmp/fuzz-kanvo-draw-XXXXXX";
        int fd = mkstemp(name);
        std::vector<uint32_t> pixels(64 * 48);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0x00FFFFFF;
        if (fd < 0 || !picture::writeBmp24(fd, 64, 48, pixels.data(), 64 * 4)) std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}

HRESULT loadFixture(ctlKanvo& k)
{
    const std::string path = fixturePath();
    Bstr name(std::u16string(path.begin(), path.end()));
    return k.kanvLoadImage(name.address());
}

constexpr int kOpcodes = 21;

// A side for kanvNewImage: mostly small (up to 247, zero and negatives
// included), now and then an extreme that must be refused.
int32_t side(Arguments& in)
{
    uint8_t pick = in.byte();
    if (pick == 255) return INT32_MAX;
    if (pick == 254) return INT32_MIN;
    if (pick == 253) return 1 << 20;
    return int32_t(pick) - 8;
}

void readInt(ctlKanvo& k, HRESULT (ctlKanvo::*get)(int32_t*))
{
    int32_t value = 0;
    (k.*get)(&value);
}

// One call, chosen and filled from the input.
void callOne(ctlKanvo& k, Arguments& in)
{
    const uint8_t opcode = in.byte();
    int16_t c[8];
    switch (opcode % kOpcodes) {
    case 0: {
        for (int i = 0; i < 5; ++i) c[i] = in.i16();
        int32_t pen = in.i32();
        k.kanvDrawLine(&c[0], &c[1], &c[2], &c[3], &c[4], &pen);
        break;
    }
    case 1:
    case 2: {
        for (int16_t& v : c) v = in.i16();
        int32_t pen = in.i32(), fill = in.i32();
        int16_t hollow = in.i16();
        if (opcode % kOpcodes == 1)
            k.kanvDrawPie(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &pen, &fill, &hollow);
        else
            k.kanvDrawArc(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &pen, &fill, &hollow);
        break;
    }
    case 3:
    case 4: {
        for (int i = 0; i < 4; ++i) c[i] = in.i16();
        int32_t pen = in.i32(), fill = in.i32();
        int16_t hollow = in.i16();
        if (opcode % kOpcodes == 3)
            k.kanvDrawEllipse(&c[0], &c[1], &c[2], &c[3], &pen, &fill, &hollow);
        else
            k.kanvDrawRect(&c[0], &c[1], &c[2], &c[3], &pen, &fill, &hollow);
        break;
    }
    case 5: {
        for (int i = 0; i < 6; ++i) c[i] = in.i16();
        int32_t pen = in.i32(), fill = in.i32();
        int16_t hollow = in.i16();
        k.kanvDrawRRect(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &pen, &fill, &hollow);
        break;
    }
    case 6: {
        c[0] = in.i16(), c[1] = in.i16();
        int32_t fill = in.i32(), replace = in.i32();
        k.kanvFloodFill(&c[0], &c[1], &fill, &replace);
        break;
    }
    case 7:
    case 8:
    case 9: {
        Bstr text(in.text());
        Bstr face(kFonts[in.byte() % (sizeof kFonts / sizeof kFonts[0])]);
        for (int i = 0; i < 6; ++i) c[i] = in.i16();
        int32_t params = in.i32(), result = 0;
        if (opcode % kOpcodes == 7)
            k.kanvTextHeight(text.address(), face.address(), &c[0], &c[1], &c[2], &c[3], &params, &result);
        else if (opcode % kOpcodes == 8)
            k.kanvTextWidth(text.address(), face.address(), &c[0], &c[1], &c[2], &c[3], &params, &result);
        else
            k.kanvDrawText(text.address(), face.address(), &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &params);
        break;
    }
    case 10: {
        int16_t mode = in.i16();
        k.kanvSetTextMode(&mode);
        break;
    }
    case 11: {
        int32_t color = in.i32();
        k.kanvSetTextColor(&color);
        break;
    }
    case 12: {
        Bstr inName(in.text()), outName(in.text());
        k.kanvCopyBMP(inName.address(), outName.address());
        break;
    }
    case 13: k.kanvClearBuffer(); break;
    case 14: loadFixture(k); break;
    case 15: {
        Bstr value(in.text());
        k.put_scratchPath(*value.address());
        BSTR read = nullptr;
        k.get_scratchPath(&read);
        SysFreeString(read);
        break;
    }
    case 16: {
        Bstr full(in.text());
        BSTR directory = nullptr;
        k.ReturnPath(full.address(), &directory);
        SysFreeString(directory);
        break;
    }
    case 17: {
        int32_t width = side(in), height = side(in), color = in.i32();
        k.kanvNewImage(&width, &height, &color);
        readInt(k, &ctlKanvo::get_kanvWidth);
        readInt(k, &ctlKanvo::get_kanvHeight);
        break;
    }
    case 18:
        k.put_kanvFontWeight(in.i16());
        readInt(k, &ctlKanvo::get_kanvFontWeight);
        break;
    case 19:
        k.put_kanvTextBackColor(in.i32());
        readInt(k, &ctlKanvo::get_kanvTextBackColor);
        break;
    case 20:
        k.put_kanvJpegQuality(in.i16());
        readInt(k, &ctlKanvo::get_kanvJpegQuality);
        break;
    }
}

} // namespace

// Leaks that are not ours: fontconfig keeps blocks of its parsed
// configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kMaxCalls = 64;
    ctlKanvo k;
    if (loadFixture(k) != S_OK) std::abort();
    Arguments in(data, size);
    for (int calls = 0; calls < kMaxCalls && !in.done(); ++calls) callOne(k, in);
    SetErrorInfo(0, nullptr); // what a failed call left for this thread
    return 0;
}
