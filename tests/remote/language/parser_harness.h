#pragma once
// A parser linked to an executor (the recording one in the tests), a
// recording session and a real status part, fed with program text whole or
// in pieces.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "remote/language/scpi_parser.h"
#include "remote/status/scpi_status.h"
#include "tests/remote/error_queue.h"
#include "tests/remote/host_kernel.h"
#include "tests/remote/language/recording_executor.h"
#include "tests/remote/recording_session.h"

namespace remote::testing {

template <typename Executor>
struct ParserRig : HostKernel {
    ParserRig() {
        status.SetSession(&session);
        attachToHost(status);
        parser.Init();
        parser.SetLinks(&executor, &session, &status);
    }

    // Feeds `text` in pieces of `pieceSize` bytes, each in a buffer of its
    // own that is gone after its call.
    void feed(std::string_view text, std::size_t pieceSize = std::string_view::npos) {
        for (std::size_t offset = 0; offset < text.size(); offset += pieceSize) {
            const std::string_view piece = text.substr(offset, pieceSize);
            std::vector<char> buffer(piece.begin(), piece.end());
            parser.ExecuteMessage(buffer.data(), static_cast<std::uint16_t>(buffer.size()));
        }
    }

    // Every queued error as the response text, oldest first.
    std::vector<std::string> errors() { return PopErrors(status); }

    std::vector<int> errorCodes() {
        std::vector<int> codes;
        for (const std::string& text : errors()) {
            codes.push_back(std::stoi(text));
        }
        return codes;
    }

    RecordingSession session;
    Executor executor;
    CScpiStatus status;
    CScpiParser parser;
};

using ParserHarness = ParserRig<RecordingExecutor>;

}  // namespace remote::testing
