/*
 * Connects a channel driver's callbacks with the processes on either side of a serial line.
 * Received data lies inside a signal block from the start: it goes through onReceiveDone to the
 * receive part, past AdmitRxData to the reader's queue, and out through Read or ReceiveMessage.
 * Output goes from a posted block through Transmit to the driver and comes back through
 * onTransmitDone. The unitOpened_ flag decides whether returned blocks are passed on or deleted.
 * Open must have succeeded and `reader` must be set before anything is read.
 */
#include "links/serial/serial_port.h"

#include <algorithm>
#include <cstring>

#include "links/channel/scc_uart_driver.h"
#include "platform/board/processor/channels/scc_uart_channel.h"
#include "platform/ose/ose_host.h"

namespace links {
namespace {

using ose::BiosWord;

constexpr std::size_t kPartStack = 1000;
constexpr ose::OSPRIORITY kPartPriority = 3;

// The block whose data the driver holds.
template <typename Block>
Block* blockOfData(std::uint8_t* data) {
    // The distance from a block's start to its data is measured once for each block type on a
    // probe object. Subtracting it is only right for a pointer to the very start of the data,
    // which is what the driver is given.
    static const std::ptrdiff_t offset = [] {
        Block probe;
        return reinterpret_cast<std::uint8_t*>(probe.data) - reinterpret_cast<std::uint8_t*>(&probe);
    }();
    return reinterpret_cast<Block*>(data - offset);
}

// The context is the `this` that Open gave the driver, so the port must stay at its address while
// the unit is open.
CSerialPort& portOf(BiosWord context) { return *reinterpret_cast<CSerialPort*>(context); }

// The driver fills the block's own data array, so a received chunk reaches the reader's queue
// without being copied. With no message to be had the driver gets nullptr.
std::uint8_t* allocRxBuffer(BiosWord, BiosWord) {
    auto* block = receiver::TryNewMessage<SerialReceiveBlock>();
    return block != nullptr ? block->data : nullptr;
}

void freeRxBuffer(BiosWord, std::uint8_t* data) {
    SerialReceiveBlock* block = blockOfData<SerialReceiveBlock>(data);
    // The callback runs in whichever process the driver uses; restore makes that process the
    // owner, as it must be to free or send the signal.
    ose::restore(receiver::signalOf(block));
    receiver::DeleteMessage(block);
}

void onDriverEvent(BiosWord context, BiosWord code) { portOf(context).OnDriverEvent(static_cast<std::uint32_t>(code)); }

// A block the driver delivers while the port closes is thrown away.
void onReceiveDone(BiosWord context, std::uint8_t* data, BiosWord length, BiosWord) {
    CSerialPort& port = portOf(context);
    SerialReceiveBlock* block = blockOfData<SerialReceiveBlock>(data);
    // Read copies by this length, so it is held to what the block can contain.
    block->length = static_cast<std::uint32_t>(std::min<BiosWord>(length, kReceiveCapacity));
    ose::restore(receiver::signalOf(block));
    // Open starts the interrupt processes before the two parts, so an open unit alone does not
    // show that the receive part can take a post.
    if (port.ReceivePart().ObjectIndex() == 0 || !port.IsOpen()) {
        receiver::DeleteMessage(block);
        return;
    }
    port.ReceivePart().Post(block);
}

void onTransmitDone(BiosWord context, std::uint8_t* data, BiosWord, BiosWord) {
    CSerialPort& port = portOf(context);
    SerialTransmitBlock* block = blockOfData<SerialTransmitBlock>(data);
    // The sent block becomes its own completion signal, so none has to be allocated here. Transmit
    // may be waiting for this number when the driver's ring is full.
    block->signalNumber = SIG_SERIAL_TX_DONE;
    ose::restore(receiver::signalOf(block));
    if (port.ObjectIndex() == 0 || !port.IsOpen()) {
        receiver::DeleteMessage(block);
        return;
    }
    port.Post(block);
}

const ose::bios::DriverCallbacks kPortCallbacks{allocRxBuffer, freeRxBuffer, onDriverEvent, onReceiveDone,
                                                onTransmitDone};

// These four conversions refuse nothing: an index of -1 gives no parity here, and below it gives
// two stop bits, eight data bits and handshake 3.
BiosWord parityOf(std::int32_t index) { return index == 1 ? 'O' : index == 2 ? 'E' : 'N'; }
BiosWord stopBitsOf(std::int32_t index) { return index == 0 ? 1 : 2; }
BiosWord dataBitsOf(std::int32_t index) { return index == 0 ? 7 : 8; }
BiosWord handshakeOf(std::int32_t index) { return index >= 0 && index <= 2 ? static_cast<BiosWord>(index) : 3; }

}  // namespace

CSerialPort::CSerialPort() : receivePart_(*this) {}

CSerialPort::~CSerialPort() { Close(); }

// The unit is closed only when this port opened it: another port may hold
// it. From here on, what the driver hands back is thrown away.
std::int32_t CSerialPort::Close() {
    const bool opened = unitOpened_;
    unitOpened_ = false;
    // Testing `opened` first also keeps table_ from being used while it is still null, as after an
    // Open that did not find the driver.
    const bool closed = opened && table_->close(unit_) == 0;
    Release();
    return closed ? 0 : -1;
}

// A port whose Open failed still has what Open made so far: everything is
// given back here.
void CSerialPort::Release() {
    for (std::uint32_t i = 0; i < interruptProcessCount_; ++i) ose::kill_proc(interruptProcesses_[i]);
    interruptProcessCount_ = 0;
    // The process ids are taken before the parts are detached, because they are needed for the
    // kills that follow.
    const ose::PROCESS receiver = receivePart_.OwnerProcess();
    const ose::PROCESS transmitter = OwnerProcess();
    receiver::CGeneric::Detach(&receivePart_);
    receiver::CGeneric::Detach(this);
    for (const ose::PROCESS process : {receiver, transmitter}) {
        // Close may be called from one of the parts' own processes; killing the caller here would
        // leave the block and the semaphores below behind.
        if (process != ose::no_process && process != ose::current_process()) ose::kill_proc(process);
    }
    // A block that Read left half consumed may still hold a receive credit, so it is deleted while
    // the semaphore it belongs to exists.
    if (current_ != nullptr) receiver::DeleteMessage(current_);
    current_ = nullptr;
    for (ose::SEMAPHORE** semaphore : {&transmitSemaphore, &receiveSemaphore}) {
        if (*semaphore != nullptr) ose::kill_sem(*semaphore);
        *semaphore = nullptr;
    }
}

std::int32_t CSerialPort::Open(const char* driverName, std::uint32_t unit, const SerialSettings& settings) {
    // Only this one driver name is installed on demand, and only while biosOpen does not know it,
    // so a driver already in place is not reset.
    if (driverName != nullptr && std::strcmp(driverName, kSerialDriverName) == 0 &&
        ose::biosOpen(kSerialDriverName) == nullptr) {
        channel::SccUartReset();
        ose::biosInstall(kSerialDriverName, channel::SccUartBiosEntry, 0);
    }
    return Open(driverName, unit, settings.baudRate, settings.parity, settings.stopBits, settings.dataBits,
                settings.handshake, settings.terminator);
}

std::int32_t CSerialPort::Open(const char* driverName, std::uint32_t unit, std::uint32_t speed,
                               std::int32_t parityIndex, std::int32_t stopBitsIndex, std::int32_t dataBitsIndex,
                               std::int32_t handshakeIndex, std::int32_t terminationCharacter) {
    // The transmit semaphore also marks the port as taken. It is created before the driver is
    // looked up, so after most failures, too, Close must come before the next Open.
    if (transmitSemaphore != nullptr || driverName == nullptr) return -1;
    unit_ = unit;
    settings_ = {speed, parityIndex, stopBitsIndex, dataBitsIndex, handshakeIndex, terminationCharacter};
    transmitSemaphore = ose::create_sem(kTransmitCredits);
    receiveSemaphore = ose::create_sem(kReceiveCredits);
    remoteStopped_ = 0;
    handle_ = ose::biosOpen(driverName);
    if (handle_ == nullptr) return -1;
    // The identity is checked before the driver's next answer is trusted as a pointer to a
    // function table.
    if (ose::biosInvoke(handle_, ose::bios::Request::identify) != ose::bios::kDriverIdentity) return -1;
    table_ = reinterpret_cast<const ose::bios::DriverFunctionTable*>(
        ose::biosInvoke(handle_, ose::bios::Request::functionTable));
    if (table_ == nullptr || table_->open(unit, ose::bios::kContinuousMode, reinterpret_cast<BiosWord>(this),
                                          &kPortCallbacks, &interrupts_) != 0) {
        return -1;
    }
    // Set before the interrupt processes start, because the callbacks delete whatever arrives
    // while the flag is false.
    unitOpened_ = true;
    const std::size_t count = std::min<std::size_t>(interrupts_.count, interrupts_.processes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const ose::bios::InterruptProcessDescription& each = interrupts_.processes[i];
        interruptProcesses_[i] = ose::create_process(ose::ProcessType::interrupt, driverName, each.entry, each.stackSize,
                                                     static_cast<ose::OSPRIORITY>(each.priority), 0, 0, nullptr,
                                                     static_cast<ose::OSVECTOR>(each.vector));
        // The count follows each creation, so Release kills exactly the processes that were made.
        interruptProcessCount_ = static_cast<std::uint32_t>(i + 1);
        ose::start(interruptProcesses_[i]);
    }
    ose::start(receiver::CGeneric::StartProcess(kPartStack, kPartPriority, this, nullptr));
    ose::start(receiver::CGeneric::StartProcess(kPartStack, kPartPriority, &receivePart_, nullptr));
    if (Configure(speed, parityIndex, stopBitsIndex, dataBitsIndex, handshakeIndex, terminationCharacter) != 0) {
        return -1;
    }
    // The unit starts last, when its settings are in and both parts have processes to take its
    // blocks. A refusal leaves all of that standing until Close.
    return table_->start(unit) == 0 ? 0 : -1;
}

std::int32_t CSerialPort::Configure(std::uint32_t speed, std::int32_t parityIndex, std::int32_t stopBitsIndex,
                                    std::int32_t dataBitsIndex, std::int32_t handshakeIndex,
                                    std::int32_t terminationCharacter) {
    namespace Tag = ose::bios::UartTag;
    // A negative setting becomes kEndOfList, here as a value meaning no termination character;
    // others are cut to one byte, so 269 would give 13.
    const BiosWord termination =
        terminationCharacter < 0 ? ose::bios::kEndOfList : static_cast<BiosWord>(terminationCharacter & 0xFF);
    // The read length equals the block's capacity, so the driver is told not to deliver more than
    // one block holds. The last entry ends the list and must stay last.
    ose::bios::AttributeEntry list[] = {{Tag::speed, speed},
                                        {Tag::maximumReadLength, kReceiveCapacity},
                                        {Tag::handshake, handshakeOf(handshakeIndex)},
                                        {Tag::dataBits, dataBitsOf(dataBitsIndex)},
                                        {Tag::stopBits, stopBitsOf(stopBitsIndex)},
                                        {Tag::parity, parityOf(parityIndex)},
                                        {Tag::terminationCharacter, termination},
                                        {ose::bios::kEndOfList, 0}};
    return static_cast<std::int32_t>(table_->setConfiguration(unit_, list));
}

std::string CSerialPort::TerminalName() const { return LineTerminalName(unit_); }

std::string LineTerminalName(std::uint32_t unit) {
    board::SccUartChannel* channel = board::SccUartChannel::ofNumber(static_cast<int>(unit));
    return channel != nullptr ? channel->lineName() : std::string();
}

std::int32_t CSerialPort::HandleSignal(receiver::CGenericMessage* message) {
    switch (receiver::messageNumberOf(message->signalNumber)) {
        case SIG_SERIAL_TX_DATA:
            // A drain queued behind the block takes effect ahead of it.
            if (DiscardPending(SIG_SERIAL_DRAIN) != 0) {
                // DiscardPending has already removed the drain signal, so its work is done here.
                // The block in hand is no longer queued, so Drain would miss it and it is disposed
                // of separately.
                Drain();
                Dispose(message);
            } else {
                Transmit(static_cast<SerialTransmitBlock*>(message));
            }
            // The block now belongs to the driver or is gone, so it must not reach the base class
            // as the other messages do.
            return 1;
        case SIG_SERIAL_TX_DONE:
            return receiver::CGeneric::HandleSignal(message);
        case SIG_SERIAL_DRAIN:
            Drain();
            return receiver::CGeneric::HandleSignal(message);
        default:
            return receiver::CGeneric::HandleSignal(message);
    }
}

void CSerialPort::GetUrgentSignals(receiver::UrgentSignals& list, std::uint32_t maximum) {
    // Listed as urgent so that a drain need not wait behind the very data blocks it is meant to
    // throw away.
    if (maximum > 0 && list.count < list.numbers.size()) list.numbers[list.count++] = SIG_SERIAL_DRAIN;
}

// The block belongs to the driver once written; a full ring is waited out
// on the next completion (a drain arriving meanwhile is served).
void CSerialPort::Transmit(SerialTransmitBlock* block) {
    if (escaping != 0) EscapeOutput(*block);
    // Read after escaping, which can change the block's length.
    std::uint32_t length = std::min<std::uint32_t>(block->length, sizeof block->data);
    // A block that is not written gets no completion from the driver, so it has to be disposed of
    // here.
    if (length == 0 || !unitOpened_) {
        Dispose(block);
        return;
    }
    while (table_->write(unit_, block->data, &length) == ose::bios::DriverResult::busy) {
        ReceiveTimeout(SIG_SERIAL_TX_DONE, -1);
    }
}

void CSerialPort::Drain() {
    // Repeats until a pass finds nothing to discard. Blocks already written to the driver are not
    // touched and still go out.
    while (DiscardPending(SIG_SERIAL_TX_DATA) != 0) {
    }
}

void CSerialPort::RequestDrain() {
    // The queue belongs to the port's process, so other processes ask by signal. If no message can
    // be had, nothing is drained.
    if (auto* drain = receiver::TryNewMessage<receiver::CGenericMessage>(SIG_SERIAL_DRAIN)) Post(drain);
}

void CSerialPort::OnDriverEvent(std::uint32_t code) {
    ++lineEvents_;
    lastLineEvent_ = code;
    // The counters above are kept even when nobody listens; without a session or a free message
    // the event goes no further.
    if (session == nullptr) return;
    if (auto* status = receiver::TryNewMessage<SerialLineStatusMessage>(code)) session->Post(status);
}

void CSerialPort::SetEscaping(std::uint8_t on) {
    const std::uint8_t wanted = on != 0 ? 1 : 0;
    // Setting the same value again must not clear pendingEscape, or an escape split between two
    // blocks would be lost.
    if (wanted == escaping) return;
    escaping = wanted;
    pendingEscape = 0;
}

void CSerialPort::RequestRemote(std::uint32_t stop) {
    ose::bios::AttributeEntry list[] = {{ose::bios::UartTag::handshake, stop}, {ose::bios::kEndOfList, 0}};
    const BiosWord answer = ose::biosInvoke(handle_, ose::bios::Request::flowControl,
                                            {unit_, reinterpret_cast<BiosWord>(list)});
    // A stop is noted whatever the driver answers, a resume only when it answers 0. After a
    // refused resume the flag stays set, so the next released block makes ResumeCheck try again.
    if (stop != 0) {
        remoteStopped_ = 1;
    } else if (answer == 0) {
        remoteStopped_ = 0;
    }
}

bool CSerialPort::AdmitRxData(SerialReceiveBlock* block) {
    if (reader == nullptr) return false;
    // A block that already has a semaphore holds its credit and takes no second one. The attempt
    // does not wait, so a slow reader cannot hold up the receive part; the session is told
    // instead.
    if (block->semaphore == nullptr && TakeSemaphoreNoWait(block, receiveSemaphore, 0) == nullptr) {
        if (session != nullptr) {
            if (auto* status = receiver::TryNewMessage<SerialLineStatusMessage>(kReceiveCreditsExhausted)) {
                session->Post(status);
            }
        }
        return false;
    }
    // Of 50 credits, the 38th block outstanding leaves 12 and asks the remote to stop. The request
    // is repeated for each further block admitted at or below that mark.
    if (ose::get_sem(receiveSemaphore) <= kLowWater) RequestRemote(1);
    PostSignal(reader, block);
    return true;
}

void CSerialPort::ResumeCheck() {
    // The gap between the two marks keeps the line from being stopped and resumed around a single
    // block.
    if (remoteStopped_ != 0 && receiveSemaphore != nullptr && ose::get_sem(receiveSemaphore) >= kHighWater) {
        RequestRemote(0);
    }
}

// The receive part of an earlier opening admitted the block with a credit
// of the semaphore that opening's close killed: the credit is forgotten,
// so that giving the block back touches nothing of this opening. Process
// ids are never used again, so the sender tells the openings apart.
bool CSerialPort::AdmittedSinceOpen(SerialReceiveBlock* block) {
    ose::Signal* signal = receiver::signalOf(block);
    // AdmitRxData posts from the receive part's process, which is therefore the sender of this
    // opening's blocks. While the port is closed there is no such process, and a block counts as
    // old.
    const ose::PROCESS admitter = receivePart_.OwnerProcess();
    if (admitter != ose::no_process && ose::sender(&signal) == admitter) return true;
    block->semaphore = nullptr;
    return false;
}

void CSerialPort::ReleaseMessage(SerialReceiveBlock* block) {
    // The check comes before this block's own credit is back: from 12 free credits, with nothing
    // new admitted, it is the 25th release that sees 36. A null block only makes the check.
    if (block == nullptr || AdmittedSinceOpen(block)) ResumeCheck();
    if (block != nullptr) receiver::DeleteMessage(block);
}

// Fills the buffer from as many queued blocks as it takes. With n at 8 and blocks of 5 and 10
// bytes queued, it copies 5, releases that block, copies 3 of the next, moves the other 7 to the
// front for the next call and answers 8.
std::int32_t CSerialPort::Read(std::uint8_t* buffer, std::size_t n) {
    std::size_t total = 0;
    for (;;) {
        if (current_ != nullptr) {
            const std::size_t left = n - total;
            if (current_->length > left) {
                std::memcpy(buffer + total, current_->data, left);
                std::memmove(current_->data, current_->data + left, current_->length - left);
                current_->length -= static_cast<std::uint32_t>(left);
                return static_cast<std::int32_t>(n);
            }
            std::memcpy(buffer + total, current_->data, current_->length);
            total += current_->length;
            SerialReceiveBlock* consumed = current_;
            current_ = nullptr;
            ReleaseMessage(consumed);
            if (total == n) return static_cast<std::int32_t>(total);
        }
        // Waits only while nothing has been read; after that it takes what is queued and returns.
        // A block of length 0 leaves the total at 0, so the wait goes on.
        current_ = NextBlock(total == 0);
        if (current_ == nullptr) return static_cast<std::int32_t>(total);
    }
}

std::int32_t CSerialPort::ReceiveMessage(SerialReceiveBlock** block) {
    *block = NextBlock(true);
    return 0;
}

// The reader's next block, waited for or only taken when one is queued,
// with the escapes removed when escaping is on: an escape that ends one
// block applies to the first byte of the next. Blocks still queued when the
// port closed are thrown away unread.
SerialReceiveBlock* CSerialPort::NextBlock(bool wait) {
    // The number carries the reader's object index, so only signals stamped for this reader are
    // taken and others stay queued in its process.
    const ose::SIGSELECT selection[] = {1, receiver::stampedWith(SIG_SERIAL_RX_DATA, reader->ObjectIndex())};
    SerialReceiveBlock* block = nullptr;
    while (block == nullptr) {
        ose::Signal* signal = wait ? ose::receive(selection) : ose::receive_w_tmo(0, selection);
        if (signal == nullptr) return nullptr;
        block = static_cast<SerialReceiveBlock*>(receiver::messageOf(signal));
        if (!AdmittedSinceOpen(block)) {
            receiver::DeleteMessage(block);
            block = nullptr;
        }
    }
    if (escaping != 0) {
        block->length = static_cast<std::uint32_t>(UnescapeInput(block->data, block->length, pendingEscape));
    }
    return block;
}

// A block that was not admitted, for want of a reader or a credit, goes to the base class like any
// other message; 1 means the reader's queue has it.
std::int32_t CSerialPortReceiver::HandleSignal(receiver::CGenericMessage* message) {
    if (receiver::messageNumberOf(message->signalNumber) == SIG_SERIAL_RX_DATA &&
        port_.AdmitRxData(static_cast<SerialReceiveBlock*>(message))) {
        return 1;
    }
    return receiver::CGeneric::HandleSignal(message);
}

}  // namespace links
