// The GIF decoder's LZW stage (gif_lzw.h).
//
// The code counter, the code width and the table's links follow giflib's
// own bookkeeping step for step: the counter moves on every code read, a
// new entry goes to the slot two below it when that slot is free, and the
// clear code empties the links. While the data is well formed, an entry
// also records where its string lies in the output (the previous code's
// string and the first value after it), so a code is copied from there in
// whole words; the links are kept as well, for the walk that takes over at
// the first code past the next free one.
#include "platform/picture/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace picture {

namespace {

constexpr int kTableSize = 4096;
constexpr int kLastCode = kTableSize - 1;
constexpr int kMaxCodeWidth = 12;
// The link of an entry not yet defined (as giflib marks one); as a pixel
// value, its low byte: 2.
constexpr int kUndefined = 4098;
// The longest string giflib's stack gives out.
constexpr int kMaxString = kLastCode;

// length bytes from `from` to `to` in whole 16-byte words. The source ends
// before the destination starts, so every word read holds its bytes before
// this copy overwrites any of them; the bytes written past length are
// overwritten by the strings that follow (or lie in the output's slack).
inline void copyString(uint8_t* to, const uint8_t* from, int length)
{
    int done = 0;
    do {
        uint8_t word[16];
        std::memcpy(word, from + done, sizeof word);
        std::memcpy(to + done, word, sizeof word);
        done += 16;
    } while (done < length);
}

class Decoder {
public:
    Decoder(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t count)
        : data_(data), endBit_(uint64_t(size) * 8), minCodeSize_(minCodeSize), clearCode_(1 << minCodeSize),
          endCode_(clearCode_ + 1), out_(out), count_(count)
    {
        clearTable();
    }

    // Copies strings from the output while every entry's string lies
    // there; hands over to followLinks at the first code that leaves one
    // that does not.
    bool run()
    {
        size_t o = 0;
        size_t lastStart = 0; // the previous code's string in the output
        int lastLength = 0;
        while (o < count_) {
            int code;
            if (!nextCode(code) || code == endCode_) return false;
            if (code == clearCode_) {
                clearTable();
                continue;
            }
            const size_t start = o;
            int length;
            uint8_t suffix;
            if (code < clearCode_) {
                suffix = uint8_t(code);
                out_[o++] = suffix;
                length = 1;
            } else if (prefix_[code] != kUndefined) {
                length = lengths_[code];
                if (length > kMaxString) return false;
                const uint8_t* from = out_ + starts_[code];
                suffix = *from;
                if (size_t(length) >= count_ - o) {
                    std::memcpy(out_ + o, from, count_ - o);
                    return true;
                }
                copyString(out_ + o, from, length);
                o += size_t(length);
            } else {
                if (last_ == kUndefined || lastLength >= kMaxString) return false;
                if (code != running_ - 2) return followLinks(code, o);
                // The next free code: the previous string and its own
                // first value.
                const uint8_t* from = out_ + lastStart;
                suffix = *from;
                length = lastLength + 1;
                if (size_t(length) >= count_ - o) {
                    std::memcpy(out_ + o, from, std::min(size_t(lastLength), count_ - o));
                    if (size_t(length) == count_ - o) out_[o + size_t(lastLength)] = suffix;
                    return true;
                }
                copyString(out_ + o, from, lastLength);
                out_[o + size_t(lastLength)] = suffix;
                o += size_t(length);
            }
            const int slot = running_ - 2;
            if (last_ != kUndefined && slot <= kLastCode && prefix_[slot] == kUndefined) {
                prefix_[slot] = uint16_t(last_);
                suffix_[slot] = suffix;
                starts_[slot] = lastStart;
                lengths_[slot] = uint16_t(lastLength + 1);
            }
            last_ = code;
            lastStart = start;
            lastLength = length;
        }
        return true;
    }

private:
    // The next code of the current width, and the counter's step; false
    // when the data holds fewer bits than a code.
    bool nextCode(int& code)
    {
        if (endBit_ - bit_ < uint64_t(width_)) return false;
        uint64_t word;
        std::memcpy(&word, data_ + (bit_ >> 3), sizeof word);
        code = int(word >> (bit_ & 7)) & ((1 << width_) - 1);
        bit_ += uint64_t(width_);
        if (running_ < kLastCode + 2 && ++running_ > widthLimit_ && width_ < kMaxCodeWidth) {
            widthLimit_ <<= 1;
            width_ += 1;
        }
        return true;
    }

    void clearTable()
    {
        running_ = endCode_ + 1;
        width_ = minCodeSize_ + 1;
        widthLimit_ = 1 << width_;
        last_ = kUndefined;
        std::fill(prefix_, prefix_ + kTableSize, uint16_t(kUndefined));
    }

    // The first value of code's string by its links: at most a table's
    // length of steps, kUndefined where the walk meets an undefined entry.
    int firstValue(int code) const
    {
        for (int steps = 0; code > clearCode_ && steps++ <= kLastCode;) {
            if (code > kLastCode) return kUndefined;
            code = prefix_[code];
        }
        return code;
    }

    // From code (already read) to the end, walking the links: each string
    // is rebuilt backwards on a stack and given out from its top.
    bool followLinks(int code, size_t o)
    {
        uint8_t stack[kTableSize];
        for (;;) {
            if (code == endCode_) return false;
            if (code == clearCode_) {
                clearTable();
            } else {
                if (code < clearCode_) {
                    out_[o++] = uint8_t(code);
                } else {
                    int depth = 0;
                    int link = code;
                    if (prefix_[code] == kUndefined) {
                        // The previous string, then the first value of the
                        // previous one (the next free code) or 2.
                        link = last_;
                        const uint8_t first = uint8_t(firstValue(code == running_ - 2 ? last_ : code));
                        suffix_[running_ - 2] = first;
                        stack[depth++] = first;
                    }
                    while (depth < kMaxString && link > clearCode_ && link <= kLastCode) {
                        stack[depth++] = suffix_[link];
                        link = prefix_[link];
                    }
                    if (depth >= kMaxString || link > kLastCode) return false;
                    stack[depth++] = uint8_t(link);
                    while (depth > 0 && o < count_) out_[o++] = stack[--depth];
                }
                const int slot = running_ - 2;
                if (last_ != kUndefined && slot <= kLastCode && prefix_[slot] == kUndefined) {
                    prefix_[slot] = uint16_t(last_);
                    suffix_[slot] = uint8_t(firstValue(code == slot ? last_ : code));
                }
                last_ = code;
            }
            if (o >= count_) return true;
            if (!nextCode(code)) return false;
        }
    }

    const uint8_t* data_;
    uint64_t bit_ = 0;
    const uint64_t endBit_;
    const int minCodeSize_;
    const int clearCode_;
    const int endCode_;
    uint8_t* const out_;
    const size_t count_;

    int running_ = 0; // giflib's code counter: two above the next free slot
    int width_ = 0;
    int widthLimit_ = 0;
    int last_ = kUndefined; // the previous code since the last clear
    uint16_t prefix_[kTableSize];
    uint8_t suffix_[kTableSize];
    size_t starts_[kTableSize];
    uint16_t lengths_[kTableSize];
};

} // namespace

bool decodeLzw(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t count)
{
    if (minCodeSize < 0 || minCodeSize > 8 || count == 0) return false;
    Decoder decoder(data, size, minCodeSize, out, count);
    return decoder.run();
}

} // namespace picture
