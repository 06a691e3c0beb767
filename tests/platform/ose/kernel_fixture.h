#pragma once
// A kernel in fast virtual time with helpers to start processes and record
// what they did, in the order they did it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace ose::testing {

class KernelTest : public ::testing::Test {
protected:
    explicit KernelTest(host::ClockMode clock = host::ClockMode::fast) : kernel_({.clock = clock}) {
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

    // Runs a process body as the first thing in the system, then the system.
    host::RunResult run() { return kernel_.run(); }

    void note(const std::string& event) { events.push_back(event); }

    std::vector<std::string> events;
    std::vector<host::ErrorReport> errors;

private:
    host::Kernel kernel_;
};

inline SIGSELECT signal_number(Signal* sig) { return sig->sig_no; }

}  // namespace ose::testing
