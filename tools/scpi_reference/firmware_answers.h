#pragma once
// The firmware program started as a user starts it, on a fresh
// non-volatile memory and file volume of its own, in fast time, with its
// SCPI port on 127.0.0.1 at a port the host has free and a service access
// code of its own, and a client session on it that asks one query at a
// time.

#include <string>
#include <vector>

namespace scpi_reference {

struct Answer {
    std::vector<std::string> lines;  // the response, a line each (without CR LF)
    bool refused = false;            // the message queued an error
    std::string error;               // the first error it queued, as SYST:ERR? answers it
};

class FirmwareAnswers {
public:
    // Starts the program and waits until the receiver runs; throws
    // std::runtime_error when it does not.
    explicit FirmwareAnswers(const std::string& firmwareProgram);
    ~FirmwareAnswers();
    FirmwareAnswers(const FirmwareAnswers&) = delete;
    FirmwareAnswers& operator=(const FirmwareAnswers&) = delete;

    // The answer to a program message holding one query, or none; the
    // error queue is empty again afterwards.
    Answer Ask(const std::string& message);
    // Opens the service command set for the session (RET leaves it), with
    // the access code the program was started with.
    void OpenServiceSet();

private:
    void send(const std::string& text);
    std::string readLine();
    void awaitRunning();
    void connectSession(unsigned short port);
    void stop();

    std::string folder_;
    int pid_ = -1;
    int output_ = -1;     // the program's standard output
    int session_ = -1;    // the SCPI connection
    std::string pending_; // bytes read past the last line
    std::string identity_;
};

}  // namespace scpi_reference
