// The thread's last-error code, as the platform keeps it.
#include "platform/gdi/gdi.h"

namespace {
thread_local uint32_t lastError = ERROR_SUCCESS;
}

extern "C" uint32_t GetLastError(void) { return lastError; }
extern "C" void SetLastError(uint32_t code) { lastError = code; }
