/*
 * Keeps device memory in a host file through a shared mapping, so stores made through bytes() go
 * to the file without a separate save step.
 */
#include "platform/board/host_file_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace board {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what) {
    throw std::runtime_error(path.string() + ": " + what);
}

}  // namespace

HostFileMemory::HostFileMemory(const std::filesystem::path& path, std::size_t size,
                               std::uint8_t blank)
    : size_(size) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        fail(path, std::strerror(errno));
    }
    struct stat status {};
    ::fstat(fd_, &status);
    const bool blank_file = status.st_size == 0;
    // A constructor that throws gets no destructor call, so each failure from here on closes the
    // descriptor itself.
    if (!blank_file && static_cast<std::size_t>(status.st_size) != size) {
        ::close(fd_);
        fail(path, "holds " + std::to_string(status.st_size) + " bytes, the device has " +
                       std::to_string(size));
    }
    // The file needs its full length before it is mapped, since touching a mapped page beyond the
    // end of a file raises SIGBUS.
    if (blank_file && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        ::close(fd_);
        fail(path, std::strerror(errno));
    }
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (mapping == MAP_FAILED) {
        ::close(fd_);
        fail(path, std::strerror(errno));
    }
    data_ = static_cast<std::uint8_t*>(mapping);
    // ftruncate extends with zeros, so the blank value is written here, and only here, to keep
    // stored contents intact.
    if (blank_file) {
        std::memset(data_, blank, size);
    }
}

HostFileMemory::~HostFileMemory() {
    ::munmap(data_, size_);
    ::close(fd_);
}

}  // namespace board
