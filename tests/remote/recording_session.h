/*
 * Stands in for a session's output side in tests by noting calls in public members, which a test
 * reads afterwards. Order is kept within each list but not between lists, so a response cannot be
 * placed relative to a "begin" or "end".
 */
#pragma once
// A session I/O part that records what the parser and the status part ask
// of it, straight in the caller's process.

#include <string>
#include <vector>

#include "remote/session/remote_session.h"

namespace remote::testing {

class RecordingSession : public CRemoteSession {
public:
    void Connect(std::intptr_t) override {}
    void BeginResponse() override { events.push_back("begin"); }
    void EndResponse() override { events.push_back("end"); }
    void DiscardResponse() override { events.push_back("discard"); }
    void Respond(const char* text, std::size_t length) override { responses.emplace_back(text, length); }
    // Extends the latest response, so Respond must have been called before; back() on an empty
    // vector is undefined.
    void RespondMore(const char* text, std::size_t length) override { responses.back().append(text, length); }
    // Command 131 is noted as "131?" when asked as a query and as "131" otherwise.
    void PrepareCommand(std::int16_t commandId, std::uint8_t isQuery) override {
        prepared.push_back(std::to_string(commandId) + (isQuery != 0 ? "?" : ""));
    }
    void SerialPoll() override { events.push_back("poll"); }
    void SetStatusByte(std::uint16_t statusByte) override { serviceRequests.push_back(statusByte); }
    // Keeps just the latest value, whereas SetStatusByte above keeps each one.
    void UpdateStatusByte(std::uint16_t statusByte) override { lastStatusByte = statusByte; }
    void SetIndividualStatus(std::uint16_t value) override { ist = value; }

    void EndMessage() override {}
    void SendStatusByte() override {}

    std::vector<std::string> events;
    std::vector<std::string> responses;
    std::vector<std::string> prepared;
    std::vector<std::uint16_t> serviceRequests;
    std::uint16_t lastStatusByte = 0;
    std::uint16_t ist = 0;
};

}  // namespace remote::testing
