#pragma once
// A folder of a test process's own under the system's temporary folder,
// named after its use and the process id, so that two test runs on one
// machine (two checkouts, two CI jobs) never share a file. It is made empty
// when the test starts and removed with everything in it when it ends.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_support {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& use)
        : path_(std::filesystem::temp_directory_path() / (use + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace test_support
