#pragma once
// A session's parser, executor, status part and listener on the running
// receiver object, in the receiver object's own process: program messages
// are executed as a session executes them, their settings reach the
// receiver object, and the answers and the error queue are recorded.

#include <functional>
#include <string>
#include <vector>

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/language/scpi_parser.h"
#include "remote/listener/default_listener.h"
#include "remote/status/scpi_status.h"
#include "tests/receiver/device/device_fixture.h"
#include "tests/remote/error_queue.h"
#include "tests/remote/recording_session.h"

namespace remote::testing {

class SessionListener : public CDefaultListener {
public:
    ~SessionListener() override { deleteRequest(); }
};

struct SessionRig {
    explicit SessionRig(receiver::CDevice& device) {
        session.Attach(ose::current_process());
        status.SetSession(&session);
        status.Attach(ose::current_process());
        status.BuildTree();
        listener.AttachDevice(&device);
        listener.NewRequest();
        executor.SetLinks(&session, &status, &listener, &device);
        parser.Init();
        parser.SetLinks(&executor, &session, &status);
    }

    // Executes one program message (a line feed is added) and answers the
    // response units it brought, ';'-joined.
    std::string ask(const std::string& message) {
        session.responses.clear();
        std::vector<char> buffer(message.begin(), message.end());
        buffer.push_back('\n');
        parser.ExecuteMessage(buffer.data(), static_cast<std::uint16_t>(buffer.size()));
        std::string joined;
        for (const std::string& unit : session.responses) {
            joined += (joined.empty() ? "" : ";") + unit;
        }
        return joined;
    }

    // The error queue, oldest first, emptied.
    std::vector<std::string> errors() { return PopErrors(status); }

    // The first error's code, 0 when the queue is empty; empties it.
    int firstError() {
        const std::vector<std::string> texts = errors();
        return texts.empty() ? 0 : std::stoi(texts.front());
    }

    RecordingSession session;
    CScpiStatus status;
    SessionListener listener;
    CCommandExecutor executor;
    CScpiParser parser;
};

class ExecutorTest : public receiver::testing::DeviceTest {
protected:
    void withSession(const std::function<void(SessionRig&)>& body) {
        runDevice([&] {
            SessionRig rig(device);
            body(rig);
        });
    }
};

}  // namespace remote::testing
