/*
 * BSTR allocation. A BSTR points just past a 32-bit byte count; the text is
 * followed by one NUL character that the count does not include, so a BSTR
 * can be read as a NUL-terminated string as well. The block comes from
 * malloc, so a BSTR made in one copy of these functions may be freed by
 * another. A null BSTR stands for the empty text.
 */
#include <cstdlib>
#include <cstring>

#include "platform/automation/automation.h"

namespace {

// Largest byte count we hand out: the count itself, the text and the two NUL
// bytes must fit in 32 bits, as the prefix is 32 bits wide.
constexpr uint64_t kMaxByteLength = 0xFFFFFFFFull - sizeof(uint32_t) - 2 * sizeof(OLECHAR);

uint32_t* prefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

BSTR allocateBytes(const void* bytes, uint64_t byteLength)
{
    if (byteLength > kMaxByteLength) return nullptr;
    // Room for a terminating NUL character even when the byte count is odd.
    size_t total = sizeof(uint32_t) + static_cast<size_t>(byteLength) + 2 * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(total));
    if (!block) return nullptr;
    uint32_t prefix = static_cast<uint32_t>(byteLength);
    std::memcpy(block, &prefix, sizeof prefix);
    unsigned char* text = block + sizeof(uint32_t);
    if (bytes) std::memcpy(text, bytes, byteLength);
    else std::memset(text, 0, byteLength);
    std::memset(text + byteLength, 0, total - sizeof(uint32_t) - byteLength);
    return reinterpret_cast<BSTR>(text);
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text) return nullptr;
    uint64_t length = 0;
    while (text[length]) ++length;
    return allocateBytes(text, length * sizeof(OLECHAR));
}

// With a null text the characters are left zeroed, for the caller to fill.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    return allocateBytes(text, uint64_t{length} * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength)
{
    return allocateBytes(bytes, byteLength);
}

void SysFreeString(BSTR text)
{
    if (text) std::free(prefixOf(text));
}

UINT SysStringLen(BSTR text)
{
    return text ? *prefixOf(text) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *prefixOf(text) : 0;
}
