// A fresh folder under the build tree for one test, removed at its end.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_paths.h"

namespace files_test {

class Scratch {
public:
    Scratch()
    {
        static std::atomic<int> counter{0};
        path_ = testing_support::binaryDir() / "tests" / "files" / "scratch" /
                (std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // How many entries the folder holds, besides those named in keep.
    int entriesBesides(std::initializer_list<std::string> keep) const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::string name = entry.path().filename().string();
            bool kept = false;
            for (const std::string& k : keep) kept = kept || k == name;
            if (!kept) ++count;
        }
        return count;
    }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace files_test
