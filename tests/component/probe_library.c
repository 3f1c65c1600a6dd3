/* A shared object for the binding table's tests, loaded as
 * "kanvoprobe.dll": one entry that leaves errno as it finds it, one that
 * sets it, one that rewrites its text argument. */
#include <errno.h>
#include <stdint.h>

__attribute__((visibility("default"))) int32_t probeAdd(int32_t a, int32_t b) { return a + b; }

__attribute__((visibility("default"))) int32_t probeFailWith(int32_t code)
{
    errno = code;
    return -1;
}

__attribute__((visibility("default"))) int32_t probeUpperCase(char* text)
{
    for (; *text; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 'a' + 'A');
    }
    return 0;
}
