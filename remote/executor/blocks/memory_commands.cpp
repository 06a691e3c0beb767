// The MEMory commands, [SENSe]:MSCan:CHANnel and ROUTe:PATH: their
// channel designations and names, their numbers and character data, the
// MEMory:CONTents record and its apply, and the memory queries.

#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"
#include "receiver/listener/application_listener.h"
#include "receiver/request/param_request.h"
#include "remote/executor/blocks/memory_channel.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/language/scpi_text.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

using receiver::StatusRecord;

constexpr std::int16_t kMemoryClear = 106;
constexpr std::int16_t kMemoryCopy = 107;
constexpr std::int16_t kMemoryExchange = 108;
// The block-data code keeps its own constant for this id, so the two must stay equal.
constexpr std::int16_t kMemoryContents = 109;
constexpr std::int16_t kMemoryMark = 110;
constexpr std::int16_t kMemorySort = 111;
constexpr std::int16_t kMscanChannel = 174;
constexpr std::int16_t kPathDefine = 193;
constexpr std::int16_t kPathDelete = 195;

constexpr std::int16_t kClearRange = 3;
constexpr std::int16_t kCopyRange = 5;
constexpr std::int16_t kExchangeRange = 2;
// The `group` value under which MAXimum reaches executeMemorySetting.
constexpr std::uint8_t kMaximumGroup = 1;
constexpr std::int32_t kHighestPath = 99;

// Memory states: bit 1 a setting is stored, bit 0 marked for the scan.
constexpr std::int32_t kStateUsed = 2;
// A separate bit, so that the scan mark can change while the stored bit stays as it is.
constexpr std::int32_t kStateMarked = 1;

// The EXTension bits a MEMory:CONTents? answer clears.
constexpr std::uint16_t kReceiverSettingsChanged = 0x0001;
// Each bit is cleared by a message of its own, and only after a stored channel has been answered;
// an answer for RX clears the receiver bit instead.
constexpr std::uint16_t kMemoryChanged[] = {0x1000, 0x2000};

StatusRecord failure(std::uint8_t error, std::uint8_t userText = 0) { return ScpiFailure(error, userText); }

// High byte first, whatever the processor's own order: channel 300 becomes 0x01, 0x2C and the code
// -1 becomes 0xFF, 0xFF.
void writeChannelCode(std::uint8_t* bytes, std::int16_t channel) {
    bytes[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(channel) >> 8);
    bytes[1] = static_cast<std::uint8_t>(channel);
}

}  // namespace

// Named designations come back as negative codes, not as channel numbers, so that each command
// decides which of them it accepts. On success `result` is left as it was, so a caller that tests
// it afterwards must pass one without an error; on failure `channel` keeps its old value.
void ParseMemoryChannel(StatusRecord& result, const char* text, std::int16_t& channel) {
    static constexpr struct {
        const char* word;
        std::int16_t channel;
    } kWords[] = {{"CURR", kCurrentChannel}, {"CURRENT", kCurrentChannel}, {"NEXT", kNextChannel},
                  {"RX", kReceiverChannel}};
    for (const auto& word : kWords) {
        if (EqualNoCase(text, word.word) == 0) {
            channel = word.channel;
            return;
        }
    }
    std::int32_t number = 0;
    // The length test refuses a bare "MEM" before any conversion. With "MEM12" the text "12" is
    // converted and gives channel 12.
    if (CompareNoCase(text, "MEM", 3) != 0 || std::strlen(text) <= 3 || TextToInt32(text + 3, number) != 0) {
        result = failure(ScpiError::invalidCharacterData);
        return;
    }
    // "MEM1000" converts properly and fails only here, so it gets the error of a malformed word
    // with the user text added.
    if (number < 0 || number > kHighestMemoryChannel) {
        result = failure(ScpiError::invalidCharacterData, UserText::memoryIndexTooHigh);
        return;
    }
    channel = static_cast<std::int16_t>(number);
}

// Checks the suffixes, then parts settings from queries. A setting may leave its channel in a
// member for the parameter that follows; a query is answered in this call.
void CCommandExecutor::ExecuteMemory(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                                     std::uint8_t isQuery, char separator, StatusRecord& result) {
    if (suffixes != nullptr) {
        CheckSuffix(suffixes, id, result);
        if (result.errorIndex != 0) return;
    }
    if (isQuery == 0) {
        executeMemoryDesignation(id, position, text, separator, result);
        return;
    }
    // Settings still pending are committed first, so that the answer takes them into account. If
    // that fails, its error is the result and no answer is made.
    result = Commit();
    if (result.errorIndex == 0) executeMemoryQuery(id, position, text, separator, result);
}

// Handles one parameter per call. `separator` is the character after it, so a comma means that
// another parameter follows. Copy and exchange queue nothing until the last channel has been read.
void CCommandExecutor::executeMemoryDesignation(std::int16_t id, std::uint16_t position, const char* text,
                                                char separator, StatusRecord& result) {
    const bool last = separator != ',';
    // ROUTe:PATH takes a name here, not a channel, and must have more parameters after it; the
    // name waits in pathName_.
    if (id == kPathDefine) {
        if (position != 1 || last) {
            result = failure(ScpiError::invalidSeparator);
            return;
        }
        takePathName(text, result);
        return;
    }
    // The text is a path name, so it must not reach the channel parser below.
    if (id == kPathDelete) return deletePath(text, result);
    const bool designates = id == kMemoryClear || id == kMemoryCopy || id == kMemoryExchange ||
                            id == kMemoryContents || id == kMemoryMark || id == kMemorySort || id == kMscanChannel;
    if (!designates) {
        result = failure(ScpiError::characterDataNotAllowed);
        return;
    }
    std::int16_t channel = 0;
    // Judges success by the error index alone, so it relies on `result` being clear beforehand.
    const auto parse = [&] {
        ParseMemoryChannel(result, text, channel);
        return result.errorIndex == 0;
    };
    receiver::CParamRequest& queued = request();
    switch (id) {
    case kMemoryClear:
        if (position != 1) {
            result = failure(ScpiError::syntaxError);
        } else if (parse()) {
            // CURR is let through and enters the range as its code -2, unresolved.
            if (channel == kReceiverChannel || channel == kNextChannel) {
                result = failure(ScpiError::parameterNotAllowed);
                return;
            }
            selector_ = channel;
            // "MEM5" alone clears the range 5 to 5. With a comma after it only selector_ is kept,
            // and executeMemorySetting completes the range when MAXimum arrives.
            if (last) {
                queued.SetMemoryRangeFrom(channel);
                queued.SetMemoryRangeTo(channel);
                queued.SetMemoryCommand(kClearRange);
            }
        }
        return;
    case kMemoryCopy:
    case kMemoryExchange:
        // Two channels are needed: the first must have a comma after it, and a third is refused.
        if ((position == 1 && last) || position > 2) {
            result = failure(ScpiError::syntaxError);
        } else if (parse()) {
            if (channel == kNextChannel) {
                result = failure(ScpiError::parameterNotAllowed);
                return;
            }
            // The first channel goes into both members and the second overwrites index_ alone.
            // "MEM3,MEM7" ends with selector_ 3 and index_ 7, queued as from 3 to 7. RX and CURR
            // are queued as -1 and -2.
            if (position == 1) selector_ = channel;
            index_ = channel;
            if (last) {
                queued.SetMemoryRangeFrom(static_cast<std::int16_t>(selector_));
                queued.SetMemoryRangeTo(static_cast<std::int16_t>(index_));
                queued.SetMemoryCommand(id == kMemoryCopy ? kCopyRange : kExchangeRange);
            }
        }
        return;
    case kMemoryContents:
        if (position != 1) {
            result = failure(ScpiError::invalidCharacterData);
        } else if (last) {
            result = failure(ScpiError::missingParameter);
        } else if (parse()) {
            // The first parameter starts a new record. Without the clearing, values left by an
            // earlier setting or query in memoryContents_ would mix with the new ones.
            memoryContents_.Clear();
            // CURR is resolved at once, so the record keeps the channel that is current now, even
            // if another becomes current before the record is applied.
            memoryContents_.channel =
                channel == kCurrentChannel ? static_cast<std::int16_t>(device_->GetMemoryChannel()) : channel;
            memoryContents_.present = MemoryField::channel;
        }
        return;
    case kMemoryMark:
        if (position != 1) {
            result = failure(ScpiError::invalidCharacterData);
        } else if (last) {
            result = failure(ScpiError::missingParameter);
        } else if (parse()) {
            // Kept as parsed until ON or OFF arrives; executeMemorySetting then resolves CURR and
            // refuses RX and NEXT.
            selector_ = channel;
        }
        return;
    case kMemorySort:
        if (position != 1) {
            result = failure(ScpiError::invalidSeparator);
            return;
        }
        ParseMemoryChannel(result, text, channel);
        // The parser's own error is replaced, so a malformed channel and a forbidden one are
        // reported alike.
        if (result.errorIndex != 0 || channel == kReceiverChannel || channel == kNextChannel) {
            result = failure(ScpiError::parameterNotAllowed);
            return;
        }
        if (channel == kCurrentChannel) channel = static_cast<std::int16_t>(device_->GetMemoryChannel());
        // The start channel takes bytes 1 and 2 of the sort command. Nothing is queued yet: the
        // count in bytes 3 and 4 comes with the second parameter.
        writeChannelCode(memorySortCommand_.data() + 1, channel);
        return;
    default:  // [SENSe]:MSCan:CHANnel
        // This command takes a single parameter. NEXT is allowed and is queued as its code -3.
        if (position != 1 || !last) {
            result = failure(ScpiError::parameterNotAllowed);
        } else if (parse()) {
            if (channel == kCurrentChannel || channel == kReceiverChannel) {
                result = failure(ScpiError::parameterNotAllowed);
                return;
            }
            queued.SetMemoryChannel(channel);
        }
        return;
    }
}

// Character data of the memory commands: MAXimum as a count, the
// demodulation and the switches of MEMory:CONTents, ON/OFF of the scan
// mark. Answers false for the commands of other parts.
bool CCommandExecutor::executeMemorySetting(std::int16_t id, std::uint16_t position, std::uint8_t group,
                                            std::uint32_t value, char separator, StatusRecord& result) {
    const bool last = separator != ',';
    receiver::CParamRequest& queued = request();
    switch (id) {
    case kMemoryClear:
        // For "MEM5,MAX" the 5 has waited in selector_ since the first parameter, so the range
        // queued is 5 to 999.
        if (position == 2 && group == kMaximumGroup) {
            queued.SetMemoryRangeFrom(static_cast<std::int16_t>(selector_));
            queued.SetMemoryRangeTo(static_cast<std::int16_t>(kHighestMemoryChannel));
            queued.SetMemoryCommand(kClearRange);
        } else {
            result = failure(ScpiError::invalidCharacterData);
        }
        return true;
    case kMemorySort:
        // MAXimum is stored as -1, behind the start channel that the first parameter wrote. Only
        // now is the command complete and can be queued.
        if (position == 2 && last && group == kMaximumGroup) {
            writeChannelCode(memorySortCommand_.data() + 3, -1);
            queued.SetSortMemory(memorySortCommand_.data());
        } else {
            result = failure(ScpiError::invalidCharacterData);
        }
        return true;
    case kMemoryMark: {
        if (position != 2 || !last) {
            result = failure(ScpiError::invalidCharacterData);
            return true;
        }
        // The first parameter was stored without this test, so the codes that have no scan mark of
        // their own are refused here.
        if (selector_ == kReceiverChannel || selector_ == kNextChannel) {
            result = failure(ScpiError::invalidCharacterData);
            return true;
        }
        const auto channel = static_cast<std::int16_t>(selector_ == kCurrentChannel ? device_->GetMemoryChannel()
                                                                                      : selector_);
        const std::int32_t state = device_->GetMemoryState(channel, &result);
        if (result.errorIndex != 0) return true;
        // Only bit 0 changes, so the stored bit survives: ON turns state 2 into 3, OFF turns 3
        // into 2. A state that already fits queues nothing.
        const std::int32_t marked = value != 0 ? (state | kStateMarked) : (state & ~kStateMarked);
        if (marked != state) queued.SetMemoryState(static_cast<std::int16_t>(marked), channel);
        return true;
    }
    case kMemoryContents:
        // Position 4 is the demodulation, which can't end the command. ON and OFF at positions 7
        // to 11 take the same way as the numbers 1 and 0 do through executeMemoryContentsNumber.
        if (position == 4) {
            if (last) {
                result = failure(ScpiError::missingParameter);
                return true;
            }
            memoryContents_.demodulation = static_cast<std::int16_t>(value);
            memoryContents_.present |= MemoryField::demodulation;
        } else if (position >= 7 && position <= 11) {
            setMemoryContentsSwitch(position, value != 0 ? 1 : 0, separator, result);
        } else {
            result = failure(ScpiError::invalidCharacterData);
        }
        return true;
    default:
        return false;
    }
}

// Numbers of MEMory:CONTents; the positions that take none have been
// refused before the conversion.
void CCommandExecutor::executeMemoryContentsNumber(std::uint16_t position, std::int32_t value, char separator,
                                                   StatusRecord& result) {
    // Any nonzero number switches on, so 5 counts as 1. This must come before the comma test,
    // because position 11 ends the command and has no comma after it.
    if (position >= 7) {
        setMemoryContentsSwitch(position, value != 0 ? 1 : 0, separator, result);
        return;
    }
    if (separator != ',') {
        result = failure(ScpiError::missingParameter);
        return;
    }
    switch (position) {
    case 2:
        memoryContents_.frequency = static_cast<std::uint32_t>(value);
        memoryContents_.present |= MemoryField::frequency;
        return;
    case 3:
        // The record keeps the threshold in tenths: 12 is stored as 120, and applyMemoryContents
        // divides it back to 12.
        memoryContents_.squelchThreshold = static_cast<std::int16_t>(value * 10);
        memoryContents_.present |= MemoryField::squelchThreshold;
        return;
    default:
        memoryContents_.bandwidth = static_cast<std::uint32_t>(value);
        memoryContents_.present |= MemoryField::bandwidth;
        return;
    }
}

// Takes the switches from both the ON/OFF and the number path into the record. The last of them
// completes the record and applies it.
void CCommandExecutor::setMemoryContentsSwitch(std::uint16_t position, std::uint8_t value, char separator,
                                               StatusRecord& result) {
    constexpr std::uint16_t kLastPosition = 11;
    const bool last = separator != ',';
    // Positions 7 to 10 need a comma after them. A position above 11 fails either way: here
    // without a comma, in the default branch with one.
    if (position != kLastPosition && last) {
        result = failure(ScpiError::missingParameter);
        return;
    }
    switch (position) {
    case 7: SetMemoryContentsAttenuatorState(memoryContents_, value); return;
    case 8: SetMemoryContentsAttenuatorAuto(memoryContents_, value); return;
    case 9:
        memoryContents_.squelchState = value;
        memoryContents_.present |= MemoryField::squelchState;
        return;
    case 10:
        memoryContents_.afc = value;
        memoryContents_.present |= MemoryField::afc;
        return;
    default:
        if (!last) {
            result = failure(ScpiError::invalidSeparator);
            return;
        }
        memoryContents_.memoryState = value;
        memoryContents_.present |= MemoryField::memoryState;
        // Only the last switch applies the record, so a command that breaks off earlier has queued
        // none of its values.
        applyMemoryContents(result);
        return;
    }
}

// The bandwidth, demodulation and AFC must go together: the application
// checks them in a request of their own before anything is queued.
void CCommandExecutor::applyMemoryContents(StatusRecord& result) {
    const MemoryContents& record = memoryContents_;
    // A message separate from the pending request, so a refused combination leaves that request
    // untouched.
    auto* check = receiver::NewMessage<receiver::CParamRequest>();
    check->Begin(listener_);
    check->SetBandwidth(static_cast<std::int32_t>(record.bandwidth));
    check->SetDemodulation(record.demodulation);
    check->SetAfc(record.afc);
    // An error from the setters comes first; the application is asked only when they accepted the
    // values, and not at all while there is none.
    result = check->Error();
    receiver::ApplicationListener* application = receiver::MainApplication();
    if (result.errorIndex == 0 && application != nullptr) result = application->CheckBandwidthRequest(*check);
    // Deleted before the error is tested, so that the early return doesn't leak the message.
    receiver::DeleteMessage(check);
    if (result.errorIndex != 0) return;

    receiver::CParamRequest& queued = request();
    const std::int16_t threshold = RoundDivide10(record.squelchThreshold);
    // RX sets the receiver itself, which has no memory state, so the record's scan switch is
    // ignored in this branch.
    if (record.channel == kReceiverChannel) {
        queued.SetFrequency(record.frequency);
        queued.SetDemodulation(record.demodulation);
        queued.SetBandwidth(static_cast<std::int32_t>(record.bandwidth));
        queued.SetAttenuator(record.attenuator);
        queued.SetAfc(record.afc);
        queued.SetSquelchThreshold(threshold);
        queued.SetSquelchState(record.squelchState);
        queued.SetAntennaNumber(record.antenna);
    } else {
        const std::int16_t channel = record.channel;
        // The stored bit is set in both cases, since answerMemoryContents reports a channel
        // without it as empty. The state is 3 with the scan mark and 2 without.
        queued.SetMemoryState(static_cast<std::int16_t>(record.memoryState == 1 ? kStateUsed | kStateMarked : kStateUsed),
                              channel);
        queued.SetMemoryFrequency(record.frequency, channel);
        queued.SetMemoryDemodulation(record.demodulation, channel);
        queued.SetMemoryBandwidth(record.bandwidth, channel);
        queued.SetMemoryAttenuator(record.attenuator, channel);
        queued.SetMemoryAfc(record.afc, channel);
        queued.SetMemorySquelchThreshold(threshold, channel);
        queued.SetMemorySquelchState(record.squelchState, channel);
        queued.SetMemoryAntenna(record.antenna, channel);
    }
    if (queued.Error().errorIndex != 0) queued.Reset();
}

// ExecuteMemory has committed the pending request before this runs. A channel query takes one
// parameter and nothing after it, while a path query hands its text on as a name.
void CCommandExecutor::executeMemoryQuery(std::int16_t id, std::uint16_t position, const char* text, char separator,
                                          StatusRecord& result) {
    if (id == kPathDefine) return answerPath(text, result);
    if (id != kMemoryContents && id != kMemoryMark) {
        result = failure(ScpiError::characterDataNotAllowed);
        return;
    }
    if (position != 1 || separator == ',') {
        result = failure(ScpiError::invalidSeparator);
        return;
    }
    std::int16_t channel = 0;
    ParseMemoryChannel(result, text, channel);
    if (result.errorIndex != 0) return;
    if (channel == kCurrentChannel) channel = static_cast<std::int16_t>(device_->GetMemoryChannel());
    // RX is valid for the contents, where it means the live settings, but has no scan mark; hence
    // the two separate tests.
    if (id == kMemoryContents) {
        if (channel == kNextChannel) {
            result = failure(ScpiError::parameterNotAllowed);
            return;
        }
        answerMemoryContents(channel, result);
        return;
    }
    if (channel == kReceiverChannel || channel == kNextChannel) {
        result = failure(ScpiError::invalidCharacterData);
        return;
    }
    const std::int32_t state = device_->GetMemoryState(channel, &result);
    // Answers bit 0 alone: state 3 gives 1, state 2 gives 0.
    if (result.errorIndex == 0) RespondFlag((state & kStateMarked) != 0 ? 1 : 0);
}

// Fills memoryContents_ from the live settings or from a stored channel, formats it into response_
// and sends it. With an error set it returns before anything is sent.
void CCommandExecutor::answerMemoryContents(std::int16_t channel, StatusRecord& result) {
    MemoryContents& record = memoryContents_;
    record.Clear();
    record.channel = channel;
    // Works by posting a message to the status side, not by writing the register here. Both
    // branches call it after their values have been read.
    const auto clearExtension = [this](std::uint16_t bit) {
        const StatusUpdate update{static_cast<std::int8_t>(status_->extensionRegister()), 0, bit, 0};
        sendStatusMessage(receiver::NewMessage<StatusUpdateMessage>(update));
    };
    if (channel == kReceiverChannel) {
        record.frequency = device_->GetFrequency();
        record.squelchThreshold = static_cast<std::int16_t>(device_->GetSquelchThreshold() * 10);
        record.demodulation = static_cast<std::int16_t>(device_->GetDemodulation());
        record.bandwidth = static_cast<std::uint32_t>(device_->GetBandwidth());
        record.antenna = static_cast<std::uint8_t>(device_->GetAntennaNumber());
        SetMemoryContentsAttenuator(record, static_cast<std::int16_t>(device_->GetAttenuator()));
        record.squelchState = static_cast<std::uint8_t>(device_->GetSquelchState());
        record.afc = static_cast<std::uint8_t>(device_->GetAfc());
        record.memoryState = 0;
        clearExtension(kReceiverSettingsChanged);
    } else {
        const std::int32_t state = device_->GetMemoryState(channel, &result);
        if (result.errorIndex != 0) return;
        // Tested before the values are read, so an empty channel gives an error and no record.
        if ((state & kStateUsed) == 0) {
            result = failure(ScpiError::deviceDependent, UserText::memoryEmpty);
            return;
        }
        record.frequency = device_->GetMemoryFrequency(channel, &result);
        record.squelchThreshold = static_cast<std::int16_t>(device_->GetMemorySquelchThreshold(channel, &result) * 10);
        record.demodulation = static_cast<std::int16_t>(device_->GetMemoryDemodulation(channel, &result));
        record.bandwidth = static_cast<std::uint32_t>(device_->GetMemoryBandwidth(channel, &result));
        record.antenna = static_cast<std::uint8_t>(device_->GetMemoryAntenna(channel, &result));
        SetMemoryContentsAttenuator(record, static_cast<std::int16_t>(device_->GetMemoryAttenuator(channel, &result)));
        record.squelchState = static_cast<std::uint8_t>(device_->GetMemorySquelchState(channel, &result));
        record.afc = static_cast<std::uint8_t>(device_->GetMemoryAfc(channel, &result));
        record.memoryState = (state & kStateMarked) != 0 ? 1 : 0;
        // Must stay ahead of the clearing: after a failed read nothing is answered, and the change
        // bits stay set.
        if (result.errorIndex != 0) return;
        for (const std::uint16_t bit : kMemoryChanged) clearExtension(bit);
    }
    // Sets all the presence bits at once, where a setting collects them one by one.
    record.present = 0xFFFF;
    EnumName(record.demodulationName.data(), record.demodulation, 5, false);
    record.textForm = formats_.memory;
    // A byteOrder of 0 asks for little-endian values, the same rule as for a record received as a
    // block.
    record.swapped = formats_.byteOrder == 0 ? 1 : 0;
    session_->Respond(response_.data(), FormatMemoryContents(record, response_.data(), response_.size()));
}

// A path name is kept blank-padded to 13 characters; a longer one is
// refused.
bool CCommandExecutor::takePathName(const char* text, StatusRecord& result) {
    // strnlen looks at no more than kPathNameSize characters, so the longest name accepted is one
    // shorter than that.
    if (strnlen(text, kPathNameSize) >= kPathNameSize) {
        result = failure(ScpiError::invalidStringData);
        return false;
    }
    // strncpy writes no terminator when the text fills the whole count, so the last byte is set
    // separately.
    std::strncpy(pathName_.data(), text, pathName_.size() - 1);
    pathName_.back() = '\0';
    SanitizeLabel(pathName_.data(), pathName_.size(), true);
    return true;
}

// The index of the named path, found by the receiver object when the
// request is committed; -1 with `result` set when there is none.
std::int32_t CCommandExecutor::lookUpPath(const char* text, StatusRecord& result) {
    // The order matters: the name goes into the request, the commit has it looked up, and only
    // then can PathLookup give the index. The commit also carries out whatever else was pending,
    // even when only a lookup was wanted.
    if (!takePathName(text, result)) return -1;
    request().SetPathName(pathName_.data());
    result = Commit();
    if (result.errorIndex != 0) return -1;
    const std::int32_t path = request().PathLookup();
    // An index outside 0 to 99 counts as no such path, so callers need to test only for a negative
    // return.
    if (path < 0 || path > kHighestPath) {
        result = failure(ScpiError::executionError);
        return -1;
    }
    return path;
}

// A path is deleted by giving it a blank name. The lookup has already committed the request, so
// the blank name is queued afterwards and waits for the next commit.
void CCommandExecutor::deletePath(const char* text, StatusRecord& result) {
    const std::int32_t path = lookUpPath(text, result);
    if (path < 0) return;
    constexpr char kBlankName[] = "              ";
    request().SetAntennaNames(kBlankName, static_cast<std::int16_t>(path));
}

void CCommandExecutor::answerPath(const char* text, StatusRecord& result) {
    const std::int32_t path = lookUpPath(text, result);
    if (path < 0) return;
    // The answer is a definite-length block whose one length digit counts the characters from the
    // bracket on: path 7 gives "#14(@7)" and path 12 gives "#15(@12)". Two lengths are enough
    // because lookUpPath lets no index above 99 through.
    std::snprintf(response_.data(), response_.size(), "#1%d(@%d)", path > 9 ? 5 : 4, static_cast<int>(path));
    respond(response_.data());
}

}  // namespace remote
