#pragma once
// A kernel (in fast virtual time unless a test asks otherwise) with helpers
// to start processes and record what they did, in the order they did it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "tests/support/patience.h"

namespace ose::host {

inline void PrintTo(ClockMode mode, std::ostream* out) { *out << (mode == ClockMode::real_time ? "real time" : "fast"); }

}  // namespace ose::host

namespace ose::testing {

class KernelTest : public ::testing::Test {
protected:
    explicit KernelTest(host::KernelOptions options = {}) : kernel_(options) {
        host::set_error_handler([this](const host::ErrorReport& report) {
            errors.push_back(report);
            return true;
        });
    }

    PROCESS spawn(const char* name, OSPRIORITY priority, ProcessEntry entry) {
        const PROCESS pid = create_process(ProcessType::prioritized, name, std::move(entry), 4096, priority);
        start(pid);
        return pid;
    }

    // Runs the system until it ends.
    host::RunResult run() { return kernel_.run(); }

    void note(const std::string& event) { events.push_back(event); }

    std::vector<std::string> events;
    std::vector<host::ErrorReport> errors;

private:
    host::Kernel kernel_;
};

class RealTimeKernelTest : public KernelTest {
protected:
    RealTimeKernelTest() : KernelTest({.clock = host::ClockMode::real_time}) {}
};

// The same test in both clock modes.
class ClockModeTest : public KernelTest, public ::testing::WithParamInterface<host::ClockMode> {
protected:
    ClockModeTest() : KernelTest({.clock = GetParam()}) {}
};

inline std::string clock_mode_name(const ::testing::TestParamInfo<host::ClockMode>& each) {
    return each.param == host::ClockMode::real_time ? "RealTime" : "Fast";
}

// A host thread beside the kernel, whose waits end early once it is told to
// stop, as it is when it goes out of scope.
class HostThread {
public:
    template <typename Body>
    explicit HostThread(Body body) : thread_([this, body] { body(*this); }) {}
    ~HostThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_one();
        thread_.join();
    }
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;

    // Waits for `span`; answers false when told to stop first.
    template <typename Duration>
    bool wait_for(Duration span) {
        std::unique_lock lock(mutex_);
        return !stop_.wait_for(lock, span, [this] { return stopping_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

// Ends the test program, saying why, when what it guards has not ended in
// time: a run that hangs would otherwise hold the whole suite.
class Deadline {
public:
    Deadline(std::chrono::seconds limit, const char* what)
        : watcher_([limit, what](HostThread& watcher) {
              if (!watcher.wait_for(limit)) return;
              std::fprintf(stderr, "%s did not end within %lld s\n", what, static_cast<long long>(limit.count()));
              std::_Exit(1);
          }) {}

private:
    HostThread watcher_;
};

}  // namespace ose::testing
