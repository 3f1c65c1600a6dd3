// A test whose corpus is never there, built to check what the corpus
// setting makes of it: CMakeLists.txt beside it runs it with and without
// KANVO_REQUIRE_CORPUS=1.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

TEST(CorpusSetting, AbsentCorpus)
{
    NEED_CORPUS_PATH(testing_support::corpusDir() / "bmp");
    FAIL() << "the corpus of this probe must not exist: " << testing_support::corpusDir();
}
