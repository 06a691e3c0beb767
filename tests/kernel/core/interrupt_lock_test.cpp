// A process killed as it gives the interrupt lock back: the kill lands in
// the kernel call the lock's destructor makes (a host action runs there),
// and the process unwinds from it like from any other kernel call.

#include "kernel/core/interrupt_lock.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/ose/ose_host.h"
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {
namespace interrupt_lock_test {

struct NotesTheUnwind {
    std::vector<std::string>* notes;
    ~NotesTheUnwind() {
        if (std::uncaught_exceptions() > 0) notes->push_back("unwound");
    }
};

class InterruptLockTest : public FrameworkTest {};

TEST_F(InterruptLockTest, AProcessKilledAsItGivesTheLockBackUnwindsFromThere) {
    const auto victim = std::make_shared<ose::PROCESS>(ose::no_process);
    *victim = spawn("victim", 5, [this, victim] {
        NotesTheUnwind guard{&notes};
        {
            const InterruptLockHold hold;
            ose::host::add_timer(ose::host::now_us(), [victim] { ose::kill_proc(*victim); });
        }
        notes.push_back("ran on");
    });
    EXPECT_EQ(run().outcome, ose::host::RunOutcome::all_ended);
    EXPECT_EQ(notes, std::vector<std::string>{"unwound"});
}

}  // namespace interrupt_lock_test
}  // namespace
}  // namespace kernel::testing
