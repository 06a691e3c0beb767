/*
 * Talks to a signal processor through its byte-wide host registers: reset and interface test,
 * download, word transfers, host commands and the version query. Register numbers are relative to
 * base, so Attach has to run first. Transfers poll a status bit a limited number of times, which
 * turns a silent processor into an error code instead of a hang. LoadBoot precedes LoadProgram,
 * whose words go out through the same WriteWord. Listed modules share one port interrupt through
 * DspModuleList.
 */
#include "modules/dsp/dsp_host.h"

#include <cstdio>

#include "modules/analog/settle_timer.h"
#include "modules/board/board_access.h"

namespace modules {

DspModuleTable DspModuleList = {};

namespace {

constexpr std::uint32_t kHostRegisterWindow = 0x10010000;
// Differs from both bus patterns, so a value left over on the bus cannot pass for the one stored.
constexpr std::uint8_t kTestPattern = 0x11;
constexpr std::uint8_t kBusPatterns[] = {0xAA, 0x55};
constexpr std::uint32_t kFirstHostCommand = 0x32;
constexpr std::uint32_t kHighestVector = 0x7F;
constexpr std::uint32_t kVersionQuery = 14;

}  // namespace

std::uint8_t CDspHost::ReadRegister(std::uint32_t reg) {
    std::uint8_t value = 0;
    hostPort->ReadByte(base + static_cast<std::int32_t>(reg), &value);
    return value;
}

void CDspHost::WriteRegister(std::uint32_t reg, std::uint8_t value) {
    hostPort->WriteByte(base + static_cast<std::int32_t>(reg), value);
}

std::uint8_t CDspHost::ReadDataRegister(std::uint32_t reg) {
    // Registers lie four bytes apart in the window, with the value in the top byte of the 32-bit
    // read: base 0x38 and register 5 give n = 0x3D, address 0x100100F4.
    const std::uint32_t n = static_cast<std::uint32_t>(base) + reg;
    return static_cast<std::uint8_t>(BoardBus().read32(kHostRegisterWindow + 4 * n) >> 24);
}

bool CDspHost::Poll(std::uint32_t reg, std::uint8_t mask, bool set, std::uint32_t limit) {
    for (std::uint32_t reads = 0; reads < limit; ++reads) {
        if (((ReadRegister(reg) & mask) != 0) == set) return true;
    }
    return false;
}

void CDspHost::ChangeControl(std::uint8_t clear, std::uint8_t set) {
    // The read and the write must stay together; an interrupt changing ICR in between would have
    // its change overwritten.
    ExternalInterruptsOff critical;
    WriteRegister(HostRegister::icr,
                  static_cast<std::uint8_t>((ReadRegister(HostRegister::icr) & ~clear) | set));
}

void CDspHost::ReportFault(const char* what, std::int32_t status) const {
    std::fprintf(stderr, "firmware: %s: %s (0x%06X)\n", identity.name(), what, static_cast<unsigned>(status));
}

void CDspHost::Attach(std::int32_t firstRegister) {
    // ResetDsp and the test both address the processor through base, so it is set first. A failed
    // test is only reported, and attaching goes on.
    base = firstRegister;
    ResetDsp();
    const std::int32_t status = TestHostInterface();
    if (status != 0) ReportFault("the signal processor's host interface does not answer", status);
}

void CDspHost::ResetDsp() { hostPort->ResetDevice(base); }

// The vector register keeps what was written to it only where a processor
// drives the data bus; a floating bus gives back the last value on it.
std::int32_t CDspHost::TestHostInterface() {
    const std::uint8_t saved = ReadRegister(HostRegister::ivr);
    WriteRegister(HostRegister::ivr, kTestPattern);
    for (std::uint8_t pattern : kBusPatterns) {
        hostPort->WriteByte(kOutsideRegister, pattern);
        if (ReadRegister(HostRegister::ivr) != kTestPattern) return DspStatus::windowSilent;
    }
    WriteRegister(HostRegister::ivr, saved);
    return 0;
}

std::int32_t CDspHost::ReadHostRegister(std::uint32_t reg, std::uint8_t* value) {
    *value = ReadRegister(reg);
    return 0;
}

std::int32_t CDspHost::ReadWord(std::uint32_t* word) {
    if (!Poll(HostRegister::isr, HostBits::wordWaiting, true, readPollLimit)) return DspStatus::noWordReceived;
    // The low byte goes last, here and in WriteWord, because access to it completes the transfer
    // on this host interface. On a timeout the caller's word stays untouched.
    const std::uint32_t high = ReadRegister(HostRegister::high);
    const std::uint32_t middle = ReadRegister(HostRegister::middle);
    const std::uint32_t low = ReadRegister(HostRegister::low);
    *word = high << 16 | middle << 8 | low;
    return 0;
}

std::int32_t CDspHost::WriteWord(std::uint32_t word) {
    if (!Poll(HostRegister::isr, HostBits::transmitEmpty, true, writePollLimit)) return DspStatus::transmitterBusy;
    WriteRegister(HostRegister::high, static_cast<std::uint8_t>(word >> 16));
    WriteRegister(HostRegister::middle, static_cast<std::uint8_t>(word >> 8));
    WriteRegister(HostRegister::low, static_cast<std::uint8_t>(word));
    return 0;
}

// Command v runs the program's host-command vector at address 0x64 + 2v;
// the command is not waited for.
std::int32_t CDspHost::HostCommand(std::uint32_t vector, bool waitTransmit) {
    if (!Poll(HostRegister::cvr, HostBits::commandPending, false, commandPollLimit)) return DspStatus::commandNotTaken;
    if (vector > kHighestVector) return DspStatus::badVector;
    if (waitTransmit && !Poll(HostRegister::isr, HostBits::bothEmpty, true, writePollLimit)) {
        return DspStatus::transmitterBusy;
    }
    // The version query, 14, becomes 14 + 0x32 = 0x40, written as 0xC0 with the pending bit; its
    // vector address is 0x64 + 28 = 0x80.
    WriteRegister(HostRegister::cvr, static_cast<std::uint8_t>((vector + kFirstHostCommand) | HostBits::commandPending));
    return 0;
}

std::int32_t CDspHost::SendCommandWord(std::uint32_t vector, std::uint32_t word) {
    if (!Poll(HostRegister::isr, HostBits::bothEmpty, true, readyPollLimit)) return DspStatus::notReady;
    if (const std::int32_t status = WriteWord(word); status != 0) return status;
    // The word goes out before the command, so it is already there for the command's routine. No
    // second wait for an empty transmitter is needed, as bothEmpty was seen before the word was
    // written.
    return HostCommand(vector, false);
}

std::int32_t CDspHost::LoadBoot(const std::uint32_t* cells, std::uint32_t count) {
    CDspHostPort* port = hostPort;
    port->SetLoadingDone(0);
    ChangeControl(HostBits::hostFlag0, 0);
    std::int32_t status = 0;
    // The first failed word ends the loop, but the control bit and the loading flag are still put
    // back below.
    for (std::uint32_t i = 0; i < count && status == 0; ++i) status = WriteWord(cells[i]);
    SettleTimer wait;
    wait.Wait(bootWait);
    if (status == 0) {
        status = WriteWord(checkWord);
        if (status == 0) {
            wait.Wait(checkWait);
            status = ReadWord(&lastReply);
            // With the default mask only the low 12 bits count: a reply of 0x123403 matches check
            // word 0x403.
            if (status == 0 && (lastReply & checkMask) != (checkWord & checkMask)) status = DspStatus::bootReplyWrong;
        }
    }
    ChangeControl(0, HostBits::hostFlag0);
    port->SetLoadingDone(1);
    return status;
}

std::int32_t CDspHost::LoadProgram(const std::uint32_t* cells, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (WriteWord(cells[i]) != 0) return DspStatus::programWordFailed;
    }
    return 0;
}

void CDspHost::EnableHostInterrupt() {
    ChangeControl(0, HostBits::receiveRequest);
    hostPort->EnableInterrupt(1);
}

// Clears this processor's request bit only; the port's interrupt stays enabled, since other
// modules share it.
void CDspHost::DisableHostInterrupt() { ChangeControl(HostBits::receiveRequest, 0); }

std::int32_t CDspHost::WaitWhileBusy() {
    return Poll(HostRegister::isr, HostBits::hostFlag3, false, static_cast<std::uint32_t>(busyPollLimit))
               ? 0
               : DspStatus::busy;
}

// A program that stays busy shows as version 0 of date 0.
std::int32_t CDspHost::ReadStatusWords(std::uint32_t* version, std::uint32_t* date) {
    *version = 0;
    *date = 0;
    if (WaitWhileBusy() != 0) return 0;
    if (const std::int32_t status = HostCommand(kVersionQuery, true); status != 0) return status;
    if (const std::int32_t status = ReadWord(version); status != 0) return status;
    // The program answers one command with two words, version first. If the second fails to
    // arrive, version is already filled and date remains 0.
    return ReadWord(date);
}

void CDspModule::Attach(std::int32_t firstRegister) {
    CDspHost::Attach(firstRegister);
    if (DspModuleList.count >= kDspModuleListCapacity) {
        ReportFault("no room in the signal-processor list; its interrupts are not served", 0);
        return;
    }
    DspModuleList.modules[DspModuleList.count++] = this;
    // One callback serves the whole list, so only the first module listed installs it.
    if (DspModuleList.count == 1) hostPort->SetInterruptCallback(DspHostInterruptFanOut);
}

void DspHostInterruptFanOut() {
    for (std::int32_t i = 0; i < DspModuleList.count; ++i) DspModuleList.modules[i]->OnHostInterrupt();
}

}  // namespace modules
