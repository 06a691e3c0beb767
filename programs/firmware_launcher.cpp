// The program a user starts as `firmware`. Its first instruction blocks the
// stop signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT); it then runs the firmware
// itself, `firmware-core` beside it, which inherits them blocked, installs
// its handlers and unblocks them, so that a stop that came meanwhile is served
// in order. The firmware cannot do this on its own: it is linked dynamically,
// and the dynamic loader runs for many milliseconds before any code of the
// program's, while a stop still ends the program by the signal's default
// action. This program is linked statically and starts with the instruction
// below, so nothing comes before it.

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// The entry point: rt_sigprocmask(SIG_BLOCK, {SIGHUP, SIGINT, SIGQUIT,
// SIGTERM}, nullptr, 8), then the C library's own start, with the registers
// the kernel set up (the stack, and rdx, which it leaves 0) as they were.
#if defined(__x86_64__)
asm(R"(
    .text
    .globl firmware_first_instruction
    .type firmware_first_instruction, @function
firmware_first_instruction:
    movq %rdx, %r12
    movl $14, %eax
    xorl %edi, %edi
    leaq stop_signals(%rip), %rsi
    xorl %edx, %edx
    movl $8, %r10d
    syscall
    movq %r12, %rdx
    jmp _start
    .size firmware_first_instruction, .-firmware_first_instruction

    .section .rodata
    .align 8
stop_signals:
    .quad (1 << (1 - 1)) | (1 << (2 - 1)) | (1 << (3 - 1)) | (1 << (15 - 1))
)");
#else
#error "the firmware's launcher is written for x86-64 hosts only"
#endif

namespace {

constexpr int kCannotRun = 1;

// firmware-core in the folder of this program.
std::string corePath() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "firmware-core";
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + "firmware-core";
}

}  // namespace

int main(int, char** argv) {
    const std::string core = corePath();
    ::execv(core.c_str(), argv);
    std::fprintf(stderr, "firmware: cannot run %s: %s\n", core.c_str(), std::strerror(errno));
    return kCannotRun;
}
