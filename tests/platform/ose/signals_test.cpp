/*
 * Checks how signals travel between processes: which queued one a receive takes, what stays
 * recorded with a buffer, and who owns it after send, free_buf or hunt. Each test spawns its
 * processes first, and their bodies do their work during run(). A lower priority number is more
 * urgent, so senders at 5 or 6 finish before a receiver at 20 starts. Results are read from
 * captured variables, the run's outcome and report, and the fixture's errors and events.
 */
#include "tests/platform/ose/kernel_fixture.h"

namespace ose::testing {
namespace {

struct Numbered {
    SIGSELECT sig_no;
    int value;
};

// Ownership goes with the send: nothing is freed here, so the receiver must call free_buf, as take
// does below.
void send_numbered(SIGSELECT number, int value, PROCESS to) {
    auto* record = alloc_record<Numbered>(number);
    record->value = value;
    Signal* sig = reinterpret_cast<Signal*>(record);
    send(&sig, to);
}

TEST_F(KernelTest, SelectionListsTakeTheFirstListedSignalAndLeaveTheRestQueued) {
    PROCESS b = no_process;
    const PROCESS receiver = spawn("receiver", 20, [&] {
        // The first element is a count, so this list holds two numbers, 3 and 2, and the next
        // holds only 4.
        const SIGSELECT three_or_two[] = {2, 3, 2};
        const SIGSELECT four[] = {1, 4};
        std::vector<int> taken;
        auto take = [&](Signal* sig) {
            taken.push_back(reinterpret_cast<Numbered*>(sig)->value);
            free_buf(&sig);
        };
        // The queue is now 10, 20, 30, 31. Signal 3 is listed first, yet 20 is taken, because age
        // in the queue decides and not the order of the list.
        take(receive(three_or_two));              // the oldest of 2 and 3
        take(receive_from(0, any_signal, b));     // only b's signals
        // Nobody sends signal 4. The zero time-out makes this return null at once, where a plain
        // receive would block for good.
        EXPECT_EQ(receive_w_tmo(0, four), nullptr);
        take(receive(any_signal));
        take(receive(any_signal));
        EXPECT_EQ(taken, (std::vector<int>{20, 31, 10, 30}));
    });
    spawn("a", 5, [&] {
        send_numbered(1, 10, receiver);
        send_numbered(2, 20, receiver);
        send_numbered(3, 30, receiver);
    });
    // The receiver captured b by reference, so it sees this assignment by the time it runs.
    b = spawn("b", 6, [&] { send_numbered(3, 31, receiver); });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
}

TEST_F(KernelTest, SenderAddresseeAndSizeAreKeptWithTheBuffer) {
    PROCESS origin = no_process;
    const PROCESS receiver = spawn("receiver", 20, [&] {
        Signal* sig = receive(any_signal);
        EXPECT_EQ(sender(&sig), origin);
        EXPECT_EQ(addressee(&sig), current_process());
        EXPECT_EQ(sigsize(&sig), 100u);
        free_buf(&sig);
    });
    origin = spawn("origin", 5, [&] {
        Signal* sig = alloc(100, 1);
        send(&sig, receiver);
        // send clears the caller's pointer, so a sender cannot reuse the buffer by accident.
        EXPECT_EQ(sig, nullptr);
    });
    run();
}

TEST_F(KernelTest, SendingToAProcessThatIsGoneFreesTheBuffer) {
    spawn("sender", 5, [] {
        Signal* sig = alloc(16, 1);
        send(&sig, 0x7777);
    });
    run();
    // The sender never frees the buffer, so an empty report shows that the kernel did.
    EXPECT_EQ(host::buffer_leak_report(), "");
}

// Each case misuses a buffer the process no longer owns; the kernel must
// stop the system with a report instead of touching the memory.
struct OwnershipCase {
    const char* name;
    std::function<void(PROCESS)> misuse;
    const char* expected;
    friend void PrintTo(const OwnershipCase& c, std::ostream* out) { *out << c.name; }
};

class OwnershipTest : public KernelTest, public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(OwnershipTest, UseOfABufferNotOwnedIsAFatalError) {
    // The sink only delays and never receives, so a buffer sent to it stays undelivered while the
    // culprit misuses it.
    const PROCESS sink = spawn("sink", 20, [] { delay(1000); });
    spawn("culprit", 5, [&] { GetParam().misuse(sink); });
    const host::RunResult result = run();
    EXPECT_EQ(result.outcome, host::RunOutcome::fatal_error);
    EXPECT_NE(result.report.find(GetParam().expected), std::string::npos) << result.report;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].code & fatal_error_flag, 0u);
    EXPECT_EQ(errors[0].process_name, "culprit");
}

INSTANTIATE_TEST_SUITE_P(
    Misuses, OwnershipTest,
    ::testing::Values(
        OwnershipCase{"send_after_send",
                      [](PROCESS sink) {
                          Signal* sig = alloc(8, 1);
                          // send clears sig, so the copy is what still holds the old address for
                          // the second use.
                          Signal* copy = sig;
                          send(&sig, sink);
                          send(&copy, sink);
                      },
                      "on its way to process"},
        OwnershipCase{"free_after_free",
                      [](PROCESS) {
                          Signal* sig = alloc(8, 1);
                          Signal* copy = sig;
                          free_buf(&sig);
                          free_buf(&copy);
                      },
                      "not a signal buffer"},
        OwnershipCase{"sender_of_sent_buffer",
                      [](PROCESS sink) {
                          Signal* sig = alloc(8, 1);
                          Signal* copy = sig;
                          send(&sig, sink);
                          sender(&copy);
                      },
                      "on its way to process"},
        OwnershipCase{"free_of_a_pending_hunt_signal",
                      [](PROCESS) {
                          Signal* sig = alloc(8, 1);
                          Signal* copy = sig;
                          // No process has this name, so the hunt stays pending and the kernel
                          // keeps the buffer, reported like one already sent.
                          hunt("not_yet_created", 0, nullptr, &sig);
                          free_buf(&copy);
                      },
                      "on its way to process"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(KernelTest, LeakReportListsBuffersStillOwned) {
    spawn("holder", 5, [] {
        alloc(24, 0x1234);
        // The process stops itself instead of returning, and the report still names it as owner.
        stop(current_process());
    });
    run();
    const std::string report = host::buffer_leak_report();
    EXPECT_NE(report.find("signal 0x1234 (24 bytes) owned by holder"), std::string::npos) << report;
}

TEST_F(KernelTest, ErrorCallsReachTheHandlerAndReturn) {
    spawn("reporter", 5, [this] {
        error(0x700500);
        error2(0x42, 7);
        note("continued");
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    // Must be an ASSERT, since the lines below index both entries.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, 0x700500u);
    EXPECT_FALSE(errors[0].has_extra);
    EXPECT_EQ(errors[1].extra, 7u);
    EXPECT_EQ(events, (std::vector<std::string>{"continued"}));
}

}  // namespace
}  // namespace ose::testing
