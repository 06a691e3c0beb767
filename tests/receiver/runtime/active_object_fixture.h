#pragma once
// Active objects that write down what they serve, on a kernel in fast
// virtual time; and a check that no message was left behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ose/ose_host.h"
#include "receiver/runtime/generic.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace receiver::testing {

// A message with a value to work on and a place for the handler's result.
struct Note : CGenericMessage {
    explicit Note(ose::SIGSELECT number, std::int32_t given = 0) : CGenericMessage(number), value(given) {}
    std::int32_t value;
    std::int32_t result = 0;
};

struct Served {
    ose::SIGSELECT number;  // low 24 bits
    ose::PROCESS process;

    bool operator==(const Served&) const = default;
};

// Serves every message by noting it; a Note gets twice its value as
// result. Declares the urgent numbers it is given.
class Recorder : public CGeneric {
public:
    std::int32_t HandleSignal(CGenericMessage* message) override {
        served.push_back({messageNumberOf(message->signalNumber), ose::current_process()});
        if (objectIndexOf(message->signalNumber) != 0) {
            auto* note = static_cast<Note*>(message);
            note->result = 2 * note->value;
        }
        return CGeneric::HandleSignal(message);
    }

    void GetUrgentSignals(UrgentSignals& list, std::uint32_t maximum) override {
        for (const ose::SIGSELECT number : urgent) {
            if (list.count < maximum) list.numbers[list.count++] = number;
        }
    }

    std::vector<ose::SIGSELECT> numbersServed() const {
        std::vector<ose::SIGSELECT> numbers;
        for (const Served& s : served) numbers.push_back(s.number);
        return numbers;
    }

    std::vector<Served> served;
    std::vector<ose::SIGSELECT> urgent;
};

// Sends a message to `object`'s process as a timer or an interrupt would:
// stamped, and without running the handler.
inline void sendTo(const CGeneric& object, ose::SIGSELECT number, ose::PROCESS to) {
    Note* note = NewMessage<Note>(stampedWith(number, object.ObjectIndex()));
    ose::Signal* signal = signalOf(note);
    ose::send(&signal, to);
}

class ActiveObjectTest : public ose::testing::KernelTest {
protected:
    // Runs the system until a process asks it to end; expects that no
    // message was left anywhere.
    void runToEnd() {
        const ose::host::RunResult result = run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
        EXPECT_EQ(ose::host::buffer_leak_report(), "");
    }
};

}  // namespace receiver::testing
