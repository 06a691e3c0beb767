#pragma once
// A session's parser, executor, status part and listener on a real
// receiver object, for the tests of the executor's commands and queries.

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/language/scpi_parser.h"
#include "remote/listener/default_listener.h"
#include "remote/status/scpi_status.h"
#include "tests/receiver/device/device_fixture.h"
#include "tests/remote/error_queue.h"
#include "tests/remote/recording_session.h"

namespace remote::testing {

using receiver::CDevice;

// A listener that switches its parser's command set, as the session
// object does.
struct ParserListener : CDefaultListener {
    ~ParserListener() override { deleteRequest(); }
    void SetParserRoot(std::uint16_t root) override { parser->SetRoot(root); }
    CScpiParser* parser = nullptr;
};

// A session's parser, executor, status part and listener, wired as the
// session object wires them, answering into a recording output part; it
// runs in the receiver object's process.
struct SessionRig {
    explicit SessionRig(CDevice& device) {
        listener.SetSession(device, 1);
        listener.NewRequest();
        session.Attach(ose::current_process());
        status.SetSession(&session);
        status.Attach(ose::current_process());
        status.BuildTree();
        executor.SetLinks(&session, &status, &listener, &device);
        parser.Init();
        parser.SetLinks(&executor, &session, &status);
        listener.parser = &parser;
    }
    ~SessionRig() { receiver::CGeneric::Detach(&status); }

    // The answer of one program message, its units joined by ';'.
    std::string ask(const std::string& message) {
        session.responses.clear();
        std::vector<char> text(message.begin(), message.end());
        text.push_back('\n');
        parser.ExecuteMessage(text.data(), static_cast<std::uint16_t>(text.size()));
        std::string answer;
        for (std::size_t unit = 0; unit < session.responses.size(); ++unit) {
            answer += (unit > 0 ? ";" : "") + session.responses[unit];
        }
        return answer;
    }

    // The oldest queued error, "0,..." when none.
    std::string error() {
        char text[kErrorResponseSize];
        bool tooSmall = false;
        status.PopError(text, sizeof text, tooSmall);
        return text;
    }

    // The error queue, oldest first, emptied.
    std::vector<std::string> errors() { return PopErrors(status); }

    // The first error's code, 0 when the queue is empty; empties it.
    int firstError() {
        const std::vector<std::string> texts = errors();
        return texts.empty() ? 0 : std::stoi(texts.front());
    }

    ParserListener listener;
    RecordingSession session;
    CScpiStatus status;
    CCommandExecutor executor;
    CScpiParser parser;
};

class ExecutorTest : public receiver::testing::DeviceTest {
protected:
    // Runs `body` with a session rig in the receiver object's process.
    void withSession(const std::function<void(SessionRig&)>& body) {
        runDevice([&] {
            SessionRig rig(device);
            body(rig);
        });
    }
};

// A text in a buffer of the size the receiver object reads a text
// parameter with.
template <std::size_t N>
std::array<char, N> paddedText(const char* text) {
    std::array<char, N> buffer{};
    std::strncpy(buffer.data(), text, N - 1);
    return buffer;
}

}  // namespace remote::testing
