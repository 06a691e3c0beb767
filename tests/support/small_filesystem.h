#pragma once
// A filesystem with little room, for tests of what a program does when the
// disk is full: a tmpfs of a few kilobytes mounted over a folder in a mount
// namespace of the calling process's own, so that nothing outside the
// process sees it. Meant for a child process after fork: as root the
// process takes a new mount namespace, otherwise a user namespace too.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace test_support {

namespace detail {
inline bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

inline bool enterMountNamespace() {
    if (::unshare(CLONE_NEWNS) == 0) return true;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeProcFile("/proc/self/setgroups", "deny") &&
           writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}
}  // namespace detail

// Answers false when this system does not let the process do it; the
// caller then skips its test.
inline bool mountSmallFilesystem(const char* folder, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    return detail::enterMountNamespace() && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", folder, "tmpfs", 0, options.c_str()) == 0;
}

// The exit status of a child that could not mount the filesystem.
inline constexpr int kNoSmallFilesystem = 125;

}  // namespace test_support
