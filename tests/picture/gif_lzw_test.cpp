// The LZW decoder against giflib's line reader, the behaviour it keeps: the
// same pixel values or the same refusal for code streams well formed and
// damaged, written with giflib's own counting of code widths.
#include "platform/picture/gif_lzw.h"

#include "tests/support/test_paths.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

// LZW codes into data sub-blocks, widening the codes where giflib's reader
// does: the counter moves on every code, a clear code starts it again.
class CodeWriter {
public:
    explicit CodeWriter(int minCodeSize) : minCodeSize_(minCodeSize) { restart(); }

    int clearCode() const { return 1 << minCodeSize_; }
    int endCode() const { return clearCode() + 1; }
    // The slot the next code's entry takes: two below the counter after
    // that code's step.
    int nextFree() const { return (running_ < 4097 ? running_ + 1 : running_) - 2; }
    bool afterClear() const { return afterClear_; }

    void put(int code)
    {
        bits_ |= uint64_t(code) << bitCount_;
        bitCount_ += width_;
        while (bitCount_ >= 8) {
            bytes_.push_back(uint8_t(bits_));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
        if (running_ < 4097 && ++running_ > limit_ && width_ < 12) {
            limit_ <<= 1;
            width_ += 1;
        }
        afterClear_ = false;
        if (code == clearCode()) restart();
    }

    // The data bytes (the last one padded) in sub-blocks of the given
    // lengths (cycled), then the terminator unless cut.
    std::vector<uint8_t> blocks(const std::vector<int>& lengths, bool terminated)
    {
        std::vector<uint8_t> data = bytes_;
        if (bitCount_ > 0) data.push_back(uint8_t(bits_));
        std::vector<uint8_t> out;
        size_t at = 0;
        for (size_t i = 0; at < data.size(); ++i) {
            size_t n = std::min(size_t(lengths[i % lengths.size()]), data.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
            at += n;
        }
        if (terminated) out.push_back(0);
        return out;
    }

private:
    void restart()
    {
        running_ = clearCode() + 2;
        width_ = minCodeSize_ + 1;
        limit_ = 1 << width_;
        afterClear_ = true;
    }

    int minCodeSize_;
    int running_ = 0, width_ = 0, limit_ = 0;
    bool afterClear_ = true;
    uint64_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<uint8_t> bytes_;
};

// A file with no colour table around one image's data.
std::vector<uint8_t> gifFile(int width, int height, int minCodeSize, const std::vector<uint8_t>& blocks)
{
    const uint8_t head[] = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                            uint8_t(height >> 8), 0, 0, 0, ',', 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                            uint8_t(height), uint8_t(height >> 8), 0, uint8_t(minCodeSize)};
    std::vector<uint8_t> f(sizeof head + blocks.size() + 1, ';');
    std::memcpy(f.data(), head, sizeof head);
    std::memcpy(f.data() + sizeof head, blocks.data(), blocks.size());
    return f;
}

struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

int readMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* memory = static_cast<Memory*>(gif->UserData);
    size_t n = std::min(size_t(length), memory->bytes->size() - memory->at);
    std::memcpy(out, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return int(n);
}

// Reads up to the first image's descriptor, past any extensions.
bool firstImage(GifFileType* gif)
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        }
    }
}

struct Decoded {
    bool ok;
    std::vector<uint8_t> values;
};

// giflib's line reader, row after row; or the image's sub-blocks through
// decodeLzw.
Decoded decode(const std::vector<uint8_t>& file, bool ours)
{
    Memory memory{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, readMemory, &error);
    if (!gif) return {false, {}};
    Decoded result{firstImage(gif), {}};
    const int width = gif->Image.Width, height = gif->Image.Height;
    // An image of no pixels the loader refuses before its data.
    result.ok = result.ok && width > 0 && height > 0;
    if (result.ok && !ours) {
        result.values.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height && result.ok; ++y)
            result.ok = DGifGetLine(gif, result.values.data() + size_t(y) * size_t(width), width) != GIF_ERROR;
    } else if (result.ok) {
        int minCodeSize = 0;
        GifByteType* block = nullptr;
        std::vector<uint8_t> data;
        result.ok = DGifGetCode(gif, &minCodeSize, &block) != GIF_ERROR;
        while (result.ok && block) {
            data.insert(data.end(), block + 1, block + 1 + block[0]);
            result.ok = DGifGetCodeNext(gif, &block) != GIF_ERROR;
        }
        const size_t size = data.size();
        data.resize(size + picture::kLzwDataPadding);
        result.values.resize(size_t(width) * size_t(height) + picture::kLzwOutputSlack);
        result.ok = result.ok && picture::decodeLzw(data.data(), size, minCodeSize, result.values.data(),
                                                    size_t(width) * size_t(height));
        result.values.resize(size_t(width) * size_t(height));
    }
    DGifCloseFile(gif, &error);
    if (!result.ok) result.values.clear();
    return result;
}

// How a case's codes are drawn: mostly strings the table holds (or the next
// free one), and now and then a code past it, a clear code or the end code.
struct Mix {
    int pastNextFree; // in 1000 draws
    int clear;
    int end;
};

std::vector<uint8_t> randomFile(std::mt19937& random, const Mix& mix)
{
    static const int kCodeSizes[] = {0, 1, 2, 3, 5, 8};
    const int minCodeSize = kCodeSizes[random() % 6];
    const int width = 1 + int(random() % 60), height = 1 + int(random() % 60);
    CodeWriter writer(minCodeSize);
    const int codes = int(random() % 5000);
    for (int i = 0; i < codes; ++i) {
        int draw = int(random() % 1000);
        int code;
        if (draw < mix.pastNextFree) {
            code = std::min(4095, writer.nextFree() + 1 + int(random() % 40));
        } else if (draw < mix.pastNextFree + mix.clear) {
            code = writer.clearCode();
        } else if (draw < mix.pastNextFree + mix.clear + mix.end) {
            code = writer.endCode();
        } else if (writer.afterClear() || random() % 2) {
            code = int(random() % uint32_t(writer.clearCode()));
        } else {
            // A string of the table, or the next free code.
            int first = writer.clearCode() + 2;
            int top = std::min(writer.nextFree(), 4095);
            code = top < first ? 0 : first + int(random() % uint32_t(top - first + 1));
        }
        writer.put(code);
    }
    std::vector<int> lengths = {1 + int(random() % 255), 255, 1 + int(random() % 7)};
    return gifFile(width, height, minCodeSize, writer.blocks(lengths, random() % 8 != 0));
}

TEST(GifLzw, GivesGiflibsValuesAndRefusals)
{
    const Mix mixes[] = {{0, 0, 0}, {0, 5, 0}, {2, 2, 1}, {20, 10, 2}, {200, 20, 5}};
    std::mt19937 random(20261222);
    int loaded = 0, refused = 0;
    for (const Mix& mix : mixes) {
        for (int i = 0; i < 400; ++i) {
            std::vector<uint8_t> file = randomFile(random, mix);
            Decoded expected = decode(file, false);
            Decoded actual = decode(file, true);
            ASSERT_EQ(actual.ok, expected.ok) << "case " << i << " of mix " << mix.pastNextFree;
            ASSERT_EQ(actual.values, expected.values) << "case " << i << " of mix " << mix.pastNextFree;
            (expected.ok ? loaded : refused) += 1;
        }
    }
    // Both ends were met often.
    EXPECT_GT(loaded, 300);
    EXPECT_GT(refused, 300);
}

// Well-formed streams that fill the table to its last code and keep it
// without a clear code, most codes the next free one, so that strings grow
// as long as a table holds; then an image of as many values as the data
// holds, and one of more.
TEST(GifLzw, FullTablesAndTheLongestStrings)
{
    std::mt19937 random(4095);
    for (int minCodeSize : {0, 2, 8}) {
        CodeWriter writer(minCodeSize);
        const int clear = writer.clearCode();
        std::vector<size_t> lengths(4096, 1);
        std::vector<bool> defined(4096, false);
        size_t values = 0;
        int last = -1;
        // A code of the table (or a value): its string's length counted,
        // the entry it makes with the previous code's string recorded.
        auto put = [&](int code) {
            const int slot = writer.nextFree();
            if (last >= 0 && slot <= 4095 && !defined[size_t(slot)]) {
                lengths[size_t(slot)] = lengths[size_t(last)] + 1;
                defined[size_t(slot)] = true;
            }
            const size_t length = code < clear ? 1 : lengths[size_t(code)];
            values += length;
            last = code;
            writer.put(code);
        };
        writer.put(clear);
        put(0);
        bool full = false;
        for (int extra = 0; extra < 300;) {
            const int slot = writer.nextFree();
            const uint32_t draw = random() % 4000;
            if (draw < 1) {
                put(int(random() % uint32_t(clear)));
            } else if (draw < 2 && slot > clear + 2) {
                put(clear + 2 + int(random() % uint32_t(slot - clear - 2)));
            } else {
                put(std::min(slot, 4095));
            }
            full = full || slot == 4095;
            if (full) extra += 1;
        }
        const std::vector<uint8_t> blocks = writer.blocks({255}, true);
        // Rows of 1000: the most the data fills, and one row more.
        for (size_t rows : {values / 1000, values / 1000 + 1}) {
            std::vector<uint8_t> file = gifFile(1000, int(rows), minCodeSize, blocks);
            Decoded expected = decode(file, false);
            Decoded actual = decode(file, true);
            EXPECT_EQ(actual.ok, expected.ok) << minCodeSize << " " << rows;
            EXPECT_EQ(actual.values, expected.values) << minCodeSize << " " << rows;
            EXPECT_EQ(expected.ok, rows * 1000 <= values) << minCodeSize << " " << rows;
        }
    }
}

// Every GIF file of the shared corpus, well formed or damaged.
TEST(GifLzw, CorpusFilesDecodeAsGiflibDecodesThem)
{
    const std::filesystem::path folder = testing_support::corpusDir() / "gif";
    NEED_CORPUS_PATH(folder);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        // Large images are the loader's pixel limit's to refuse.
        if (file.size() < 10 || std::memcmp(file.data(), "GIF", 3) != 0 || file.size() > (1 << 20)) continue;
        Decoded expected = decode(file, false);
        Decoded actual = decode(file, true);
        EXPECT_EQ(actual.ok, expected.ok) << entry.path();
        EXPECT_TRUE(actual.values == expected.values) << entry.path();
        files += 1;
    }
    EXPECT_GT(files, 500);
}

} // namespace
