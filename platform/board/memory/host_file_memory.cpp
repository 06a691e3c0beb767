/*
 * Opens, locks, checks, reserves and maps a file, in that order, and then hands the descriptor to
 * the memory object. Until that hand-over OpenFile owns the descriptor, so an exception at a step
 * closes it. Stores go through a shared mapping and so reach the file itself.
 */
#include "platform/board/memory/host_file_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace board {

namespace {

// Owns the descriptor until the memory is complete. A file that was empty
// is left empty by a failure, so that the next start takes it as new.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path)
        : path_(path), fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) {
            fail(std::strerror(errno));
        }
    }
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    [[noreturn]] void fail(const std::string& what) const {
        // was_empty_ is set only by check_size, which runs after the lock is held, so a refused
        // lock never truncates the file another program is using.
        if (was_empty_) {
            [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
        }
        throw std::runtime_error(path_.string() + ": " + what);
    }

    void lock() const {
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            fail(errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno));
        }
    }

    // Answers true for an empty file.
    bool check_size(std::size_t size) {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            fail(std::strerror(errno));
        }
        const auto found = static_cast<std::size_t>(status.st_size);
        was_empty_ = found == 0;
        if (!was_empty_ && found != size) {
            fail("holds " + std::to_string(found) + " bytes, the device has " + std::to_string(size));
        }
        return was_empty_;
    }

    // Allocates every byte, so that no later write can find the disk full.
    void reserve(std::size_t size) const {
        // posix_fallocate returns its error number instead of setting errno.
        if (const int error = ::posix_fallocate(fd_, 0, static_cast<off_t>(size)); error != 0) {
            fail("cannot reserve " + std::to_string(size) + " bytes: " + std::strerror(error));
        }
    }

    // Leaves -1 behind so that the destructor does not close the descriptor.
    int release() { return std::exchange(fd_, -1); }
    int fd() const { return fd_; }

private:
    const std::filesystem::path& path_;
    int fd_;
    bool was_empty_ = false;
};

}  // namespace

HostFileMemory::HostFileMemory(const std::filesystem::path& path, std::size_t size, std::uint8_t blank)
    : size_(size) {
    OpenFile file(path);
    file.lock();
    made_blank_ = file.check_size(size);
    file.reserve(size);
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd(), 0);
    if (mapping == MAP_FAILED) {
        file.fail(std::strerror(errno));
    }
    data_ = static_cast<std::uint8_t*>(mapping);
    // Only a new file is filled; an existing one keeps its content.
    if (made_blank_) {
        std::memset(data_, blank, size);
    }
    // The descriptor stays open after mapping because closing it would drop the lock.
    fd_ = file.release();
}

HostFileMemory::~HostFileMemory() {
    ::munmap(data_, size_);
    ::close(fd_);
}

}  // namespace board
