#include "platform/ose/descriptor_set.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ose::detail {

namespace {

// What poll answers for a descriptor whose file cannot be waited on.
constexpr short kAlwaysReadyEvents = POLLIN | POLLOUT | POLLRDNORM | POLLWRNORM;

// A descriptor closed without a word to the set (see forget) leaves its
// registration behind while another descriptor still names its file, and
// the number may name another file by now: the registrations are made
// afresh this often, so that such a descriptor is set right within it.
constexpr std::int64_t kRebuildIntervalNs = 1'000'000'000;

std::int64_t coarse_now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int new_epoll_instance() {
    const int fd = ::epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0) {
        std::perror("kernel descriptor set");
        std::abort();
    }
    return fd;
}

}  // namespace

DescriptorSet::DescriptorSet() : epoll_fd_(new_epoll_instance()), rebuilt_ns_(coarse_now_ns()) {}

DescriptorSet::~DescriptorSet() { ::close(epoll_fd_); }

DescriptorSet::Registration* DescriptorSet::find(int fd) {
    const auto found =
        std::find_if(registered_.begin(), registered_.end(), [fd](const Registration& entry) { return entry.fd == fd; });
    return found == registered_.end() ? nullptr : &*found;
}

// The host refuses a closed descriptor (EBADF) and a file it cannot wait on
// (EPERM); a registration that went with its file is made again.
void DescriptorSet::register_one(Registration& entry, int operation) {
    epoll_event event{};
    event.events = static_cast<std::uint32_t>(static_cast<unsigned short>(entry.events));
    event.data.fd = entry.fd;
    int answer = ::epoll_ctl(epoll_fd_, operation, entry.fd, &event);
    if (answer != 0 && errno == ENOENT) answer = ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, entry.fd, &event);
    if (answer != 0 && errno == EEXIST) answer = ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, entry.fd, &event);
    if (answer == 0) {
        entry.kind = Registration::Kind::host;
    } else {
        entry.kind = errno == EPERM ? Registration::Kind::always_ready : Registration::Kind::closed;
    }
}

void DescriptorSet::rebuild() {
    ::close(epoll_fd_);
    epoll_fd_ = new_epoll_instance();
    for (Registration& entry : registered_) register_one(entry, EPOLL_CTL_ADD);
    rebuilt_ns_ = coarse_now_ns();
}

void DescriptorSet::update(std::span<const pollfd> wanted) {
    const bool same_as_last = std::equal(wanted.begin(), wanted.end(), last_wanted_.begin(), last_wanted_.end(),
                                         [](const pollfd& a, const pollfd& b) { return a.fd == b.fd && a.events == b.events; });
    const bool rebuild_due = coarse_now_ns() - rebuilt_ns_ >= kRebuildIntervalNs;
    if (same_as_last && !changed_since_ && !rebuild_due) return;
    last_wanted_.assign(wanted.begin(), wanted.end());
    changed_since_ = false;
    std::erase_if(registered_, [this, wanted](const Registration& entry) {
        const bool still_wanted =
            std::any_of(wanted.begin(), wanted.end(), [&entry](const pollfd& want) { return want.fd == entry.fd; });
        if (!still_wanted && entry.kind == Registration::Kind::host) {
            static_cast<void>(::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, entry.fd, nullptr));
        }
        return !still_wanted;
    });
    for (const pollfd& want : wanted) {
        Registration* entry = find(want.fd);
        if (entry == nullptr) {
            registered_.push_back({want.fd, want.events, Registration::Kind::closed});
            register_one(registered_.back(), EPOLL_CTL_ADD);
        } else if (entry->kind != Registration::Kind::host) {
            // The number may name an open file again.
            entry->events = want.events;
            register_one(*entry, EPOLL_CTL_ADD);
        } else if (entry->events != want.events) {
            entry->events = want.events;
            register_one(*entry, EPOLL_CTL_MOD);
        }
    }
    if (rebuild_due) rebuild();
    own_answers_.clear();
    for (const Registration& entry : registered_) {
        if (entry.kind == Registration::Kind::closed) own_answers_.push_back({entry.fd, entry.events, POLLNVAL});
        if (entry.kind == Registration::Kind::always_ready) {
            own_answers_.push_back({entry.fd, entry.events, kAlwaysReadyEvents});
        }
    }
    results_.resize(std::max<std::size_t>(registered_.size(), 1));
    // A descriptor the host could not take is tried again at the next update.
    changed_since_ = !own_answers_.empty();
}

int DescriptorSet::wait(std::int64_t timeout_ns) {
    if (!own_answers_.empty()) timeout_ns = 0;
    const timespec timeout{static_cast<time_t>(timeout_ns / 1'000'000'000), static_cast<long>(timeout_ns % 1'000'000'000)};
    const timespec* const limit = timeout_ns < 0 ? nullptr : &timeout;
    const auto capacity = static_cast<int>(results_.size());
    int ready = -1;
    if (timed_epoll_wait_) {
        ready = ::epoll_pwait2(epoll_fd_, results_.data(), capacity, limit, nullptr);
        if (ready < 0 && errno == ENOSYS) timed_epoll_wait_ = false;
    }
    if (!timed_epoll_wait_) {
        // An older host: its epoll_wait counts whole milliseconds, too coarse
        // for the tick; the instance's own descriptor is waited on instead.
        pollfd instance{epoll_fd_, POLLIN, 0};
        ready = ::ppoll(&instance, 1, limit, nullptr);
        if (ready > 0) ready = ::epoll_wait(epoll_fd_, results_.data(), capacity, 0);
    }
    result_count_ = std::max(ready, 0);
    if (ready < 0) return -1;
    return ready + static_cast<int>(own_answers_.size());
}

short DescriptorSet::ready_events(int fd) const {
    for (int i = 0; i < result_count_; ++i) {
        if (results_[static_cast<std::size_t>(i)].data.fd == fd) {
            return static_cast<short>(results_[static_cast<std::size_t>(i)].events);
        }
    }
    for (const pollfd& answer : own_answers_) {
        if (answer.fd == fd) return answer.revents;
    }
    return 0;
}

void DescriptorSet::forget(int fd) {
    Registration* entry = find(fd);
    if (entry == nullptr) return;
    if (entry->kind == Registration::Kind::host) {
        static_cast<void>(::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr));
    }
    entry->kind = Registration::Kind::closed;
    changed_since_ = true;
}

}  // namespace ose::detail
