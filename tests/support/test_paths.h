// Where tests find their inputs: the source tree, the build tree, and the
// shared corpus of outside test images (which may be absent).
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

inline std::filesystem::path sourceDir() { return KANVO_SOURCE_DIR; }
inline std::filesystem::path binaryDir() { return KANVO_BINARY_DIR; }
inline std::filesystem::path corpusDir() { return KANVO_CORPUS_DIR; }
inline bool haveCorpus() { return std::filesystem::is_directory(corpusDir()); }

} // namespace testing_support

// Skips the current test when the corpus is not there.
#define SKIP_WITHOUT_CORPUS()                                                                   \
    do {                                                                                        \
        if (!::testing_support::haveCorpus()) GTEST_SKIP() << "corpus absent: " << KANVO_CORPUS_DIR; \
    } while (0)
