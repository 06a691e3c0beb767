#pragma once
// Sends the program's standard output to /dev/null while it lives, so that
// the firmware's start-up lines do not mix with a benchmark's table.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class QuietOutput {
public:
    QuietOutput() : saved_(::dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, STDOUT_FILENO);
        ::close(nothing);
    }
    ~QuietOutput() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_;
};
