// Where tests find their inputs: the source tree, the build tree, and the
// shared corpus of outside test images (which may be absent).
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

inline std::filesystem::path sourceDir() { return KANVO_SOURCE_DIR; }
inline std::filesystem::path binaryDir() { return KANVO_BINARY_DIR; }
inline std::filesystem::path corpusDir() { return KANVO_CORPUS_DIR; }

// KANVO_REQUIRE_CORPUS=1 (CI sets it): a test that needs the corpus fails
// where it is absent, instead of skipping.
inline bool corpusRequired()
{
    const char* setting = std::getenv("KANVO_REQUIRE_CORPUS");
    return setting && std::strcmp(setting, "1") == 0;
}

} // namespace testing_support

// Ends the current test when `where` (the corpus or a file or folder in it)
// is not there: a skip that says so, or a failure when the corpus is required.
#define NEED_CORPUS_PATH(where)                                                                 \
    do {                                                                                        \
        const std::filesystem::path needed_ = (where);                                          \
        if (!std::filesystem::exists(needed_)) {                                                \
            if (::testing_support::corpusRequired())                                            \
                FAIL() << "corpus absent: " << needed_.string() << " (KANVO_REQUIRE_CORPUS=1)"; \
            GTEST_SKIP() << "corpus absent: " << needed_.string();                              \
        }                                                                                       \
    } while (0)
