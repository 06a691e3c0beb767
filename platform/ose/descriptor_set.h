#pragma once
// The host descriptors the idle path waits on, registered with the host
// once (an epoll instance) instead of handed over, and looked at one by one,
// at every wait: an idle system that wakes a hundred times a second for its
// tick asks the host for nothing but the wait itself.

#include <poll.h>
#include <sys/epoll.h>

#include <cstdint>
#include <span>
#include <vector>

namespace ose::detail {

class DescriptorSet {
public:
    DescriptorSet();
    ~DescriptorSet();
    DescriptorSet(const DescriptorSet&) = delete;
    DescriptorSet& operator=(const DescriptorSet&) = delete;

    // Makes the registered descriptors those of `wanted`, each for the
    // events it names (one entry per descriptor). Only the differences reach
    // the host. A descriptor found closed reads POLLNVAL at the next wait; one
    // the host cannot wait on (a regular file) is always ready, as poll has it.
    void update(std::span<const pollfd> wanted);
    // Waits up to `timeout_ns` (negative: for ever, 0: a look without
    // waiting) for one of the registered descriptors. Answers how many are
    // ready, or -1 when the wait was interrupted or failed. Touches nothing
    // but the results, so it may run without the kernel's mutex.
    int wait(std::int64_t timeout_ns);
    // What the last wait found on `fd` (0: nothing).
    short ready_events(int fd) const;
    // `fd` is about to be closed: its registration goes while the
    // descriptor still names its file, and a wait for it reads POLLNVAL.
    void forget(int fd);

private:
    // A registration the host holds, or one it could not take.
    struct Registration {
        int fd;
        short events;
        enum class Kind { host, closed, always_ready } kind;
    };

    void register_one(Registration& entry, int operation);
    void rebuild();
    Registration* find(int fd);

    int epoll_fd_ = -1;
    std::vector<Registration> registered_;
    // What the last update was given, and whether a registration changed
    // since without it: an update with the same is then nothing to do.
    std::vector<pollfd> last_wanted_;
    bool changed_since_ = false;
    std::vector<epoll_event> results_;
    int result_count_ = 0;
    // Answers the host cannot give (closed descriptors, regular files) for
    // the last wait, beside results_.
    std::vector<pollfd> own_answers_;
    // When the registrations were last made afresh (see rebuild).
    std::int64_t rebuilt_ns_ = 0;
    bool timed_epoll_wait_ = true;  // the host's epoll_pwait2 is there
};

}  // namespace ose::detail
