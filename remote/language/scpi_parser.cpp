// The parser's message loop: pieces of input, program message units and
// their execution, block data read straight from the input, and the
// error reports to the status part.

#include "remote/language/scpi_parser.h"

#include <cstring>

#include "data/scpi/scpi_error_texts.h"
#include "remote/executor/command_handler.h"
#include "remote/language/scpi_text.h"
#include "remote/session/remote_session.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

constexpr std::uint32_t kMessageStartMask = 0x800000E7;  // keywords, white space, ';', line feed, invalid
constexpr std::uint32_t kUnitStartMask = 0x800000C7;     // the same without white space

constexpr std::uint8_t kCommandError = 1;
constexpr std::uint8_t kInvalidCharacter = 2;
constexpr std::uint8_t kInvalidBlockData = 28;

}  // namespace

void CScpiParser::Init() {
    result_ = receiver::StatusRecord{};
    blockState_ = 0;
    skippingMessage_ = 0;
    queryState_ = 0;
    escapeLength_ = 0;
    executor_ = nullptr;
    session_ = nullptr;
    statusSink_ = nullptr;
    newToken_ = 1;
    SetRoot(kMainRootTable);
    CountScpiTableEntries();
}

void CScpiParser::SetLinks(CCommandHandler* executor, CRemoteSession* session, CScpiStatus* statusSink) {
    executor_ = executor;
    session_ = session;
    statusSink_ = statusSink;
}

void CScpiParser::SetRoot(std::uint16_t table) {
    rootTable_ = table;
    currentTable_ = table;
    tableStack_[0] = static_cast<std::uint8_t>(table);
    depth_ = 0;
}

void CScpiParser::ExecuteMessage(char* data, std::uint16_t length) {
    input_ = data;
    inputLength_ = length;
    if (executor_ != nullptr) {
        executor_->BeginMessage();
    }
    switch (Parse()) {
    case kParseMoreInput:
        // The next piece continues the token and the unit cut off here. The
        // unit's start lies in this piece, whose buffer is gone by then.
        newToken_ = 0;
        unitStart_ = nullptr;
        return;
    case kParseFailed:
        // The failure is reported; the piece ended inside the failed
        // message or at its line feed.
        newToken_ = 1;
        return;
    default:
        if (!errorPending()) {
            commitMessage();
        }
        newToken_ = 1;
        return;
    }
}

std::int32_t CScpiParser::Parse() {
    StartInput(input_, inputLength_);
    tableStack_[0] = static_cast<std::uint8_t>(rootTable_);
    if (newToken_ != 0) {
        ResetUnit();
    }
    for (;;) {
        if (skippingMessage_ != 0) {
            if (!skipToMessageEnd() || remaining_ == 0) {
                return kParseFailed;
            }
            tableStack_[0] = static_cast<std::uint8_t>(rootTable_);
            newToken_ = 1;
            ResetUnit();
            continue;
        }
        if (blockState_ != 0) {
            const std::int32_t block = continueBlock();
            if (block == kParseFailed) {
                failMessage(input_);
                continue;
            }
            if (block != kParseMessageEnd) {
                return block;
            }
        } else {
            const std::int32_t token = NextToken(newToken_, tokenKind_);
            if (token == kInputUsedUp) {
                return kParseMoreInput;
            }
            if (token != kTokenComplete) {
                result_ = receiver::StatusRecord{kCommandError, 0, 0};
                failMessage(scan_);
                continue;
            }
            matched_ = tokenKind_ & expected_;
            if (matched_ == 0 && (tokenKind_ & kTokenTerminators) != 0) {
                // A unit always ends at its terminator.
                if (!errorPending()) {
                    result_.errorIndex = ReportUnexpected(tokenKind_);
                }
                matched_ = tokenKind_;
            }
            if ((matched_ & kTokenWhiteSpace) != 0) {
                if (headerCount_ == 0) {
                    headerCount_ = 1;
                    expected_ &= ~kTokenWhiteSpace;
                } else {
                    HandleSpace();
                }
            } else if ((matched_ & kTokenTerminators) != 0) {
                const bool lineFeed = (matched_ & kTokenLineFeed) != 0;
                endOfUnit(lineFeed);
                if (lineFeed) {
                    if (remaining_ == 0) {
                        return kParseMessageEnd;
                    }
                    // Another message follows in the same piece.
                    consumed_ = 0;
                    tableStack_[0] = static_cast<std::uint8_t>(rootTable_);
                    newToken_ = 1;
                    ResetUnit();
                    continue;
                }
            } else if ((matched_ & kTokenBlocks) != 0) {
                const std::int32_t block = startBlock(matched_);
                if (block == kParseFailed) {
                    failMessage(input_);
                } else if (block != kParseMessageEnd) {
                    return block;
                }
                continue;
            } else if ((matched_ & kTokenInvalid) != 0) {
                result_ = receiver::StatusRecord{kInvalidCharacter, 0, 0};
                expected_ = kSkipMask;
            } else if (matched_ != 0) {
                HandleToken(matched_);
            } else {
                if (!errorPending()) {
                    result_.errorIndex = ReportUnexpected(tokenKind_);
                }
                expected_ = kSkipMask;
            }
        }
        if (remaining_ == 0) {
            return kParseMoreInput;
        }
    }
}

void CScpiParser::ResetUnit() {
    currentTable_ = rootTable_;
    expected_ = kMessageStartMask;
    paramIndex_ = 0;
    paramType_ = 0xFFFF;
    depth_ = 0;
    headerCount_ = 0;
    mode_ = 0;
    colonIsRoot_ = 0;
    result_ = receiver::StatusRecord{};
    firstQuery_ = 1;
    idParam_ = -1;
    id_ = -2;
    isQuery_ = 0;
    paramKind_ = 0;
    unitStart_ = tokenStart_;
    std::memset(suffix_, 0, sizeof suffix_);
    std::memset(defaultSuffix_, 0, sizeof defaultSuffix_);
    blockState_ = 0;
}

void CScpiParser::endOfUnit(bool lineFeed) {
    if (!errorPending()) {
        if (session_ != nullptr) {
            session_->PrepareCommand(commandId(), isQuery_);
        }
        executePending(lineFeed ? '\n' : ';');
        if (!errorPending() && isQuery_ != 0) {
            queryState_ = 2;
        }
        if (errorPending()) {
            report(result_, true);
        }
        if (lineFeed) {
            if (session_ != nullptr) {
                session_->EndResponse();
            }
            firstQuery_ = 1;
            commitMessage();
        }
    } else {
        report(result_, true);
        if (lineFeed) {
            // Answers given before the failing unit still end their
            // response message, so that the next message's answers are
            // not glued to them.
            closeOpenResponse();
        }
    }
    result_ = receiver::StatusRecord{};
    if (!lineFeed) {
        paramIndex_ = 0;
        mode_ = 0;
        colonIsRoot_ = 1;
        headerCount_ = 1;
        expected_ = kUnitStartMask;
        idParam_ = -1;
        id_ = -2;
        isQuery_ = 0;
        paramKind_ = 0;
        unitStart_ = tokenStart_;
    }
}

// A failed block (or a lexer failure) ends its program message at once:
// the failure is reported without unit text, and the rest of the message
// from `position` up to its line feed is skipped, in this piece and the
// next ones, so that neither the block's tail nor the message's other
// units run as commands. A message that follows is parsed as usual, in
// the same piece too, however the input was cut into pieces.
void CScpiParser::failMessage(char* position) {
    closeOpenResponse();
    report(result_, false);
    queryState_ = 0;
    blockState_ = 0;
    result_ = receiver::StatusRecord{};
    tokenStart_ = position;
    consumed_ = 0;
    skippingMessage_ = 1;
}

bool CScpiParser::skipToMessageEnd() {
    while (remaining_ > 0) {
        --remaining_;
        if (*tokenStart_++ == '\n') {
            skippingMessage_ = 0;
            return true;
        }
    }
    return false;
}

void CScpiParser::commitMessage() {
    if (executor_ == nullptr) {
        return;
    }
    result_ = executor_->Commit();
    if (errorPending()) {
        report(result_, false);
    }
}

// A response begun in this message is ended; one whose query failed in its
// block data is discarded.
void CScpiParser::closeOpenResponse() {
    if (session_ != nullptr && firstQuery_ == 0) {
        if (queryState_ == 1) {
            session_->DiscardResponse();
        } else {
            session_->EndResponse();
        }
    }
    firstQuery_ = 1;
}

void CScpiParser::executePending(char terminator) {
    if (executor_ == nullptr) {
        return;
    }
    std::uint16_t* const suffixes = suffix_ + 1;
    switch (paramKind_) {
    case 0:
        if (id_ != -2) {
            executor_->ExecuteQuery(id_, suffixes, isQuery_, result_);
        }
        break;
    case 1:
        if (pointCount_ > 1) {
            result_.errorIndex = kInvalidCharacter;
            break;
        }
        executor_->ExecuteNumeric(idParam_, suffixes, paramIndex_, paramText_, exponent_, unit_, isQuery_, terminator,
                                  result_);
        break;
    case 2:
        executor_->ExecuteSetting(idParam_, suffixes, paramIndex_, static_cast<std::uint8_t>(paramText_[0]),
                                  enumValue_, isQuery_, terminator, result_);
        break;
    case 4:
        executor_->ExecuteString(idParam_, suffixes, paramIndex_, paramText_, isQuery_, terminator, result_);
        break;
    case 5:
        executor_->ExecuteChannelList(idParam_, suffixes, paramIndex_, paramText_, isQuery_, terminator, result_);
        break;
    case 6:
        executor_->ExecuteMemory(idParam_, suffixes, paramIndex_, paramText_, isQuery_, terminator, result_);
        break;
    default:
        break;  // 3: block data was executed as it arrived
    }
}

std::int32_t CScpiParser::startBlock(std::uint32_t kind) {
    blockLength_ = 0;
    countParameter();
    if (kind == kTokenIndefiniteBlock) {
        blockContinued_ = 0;
        blockState_ = 2;
    } else {
        lengthDigits_ = static_cast<std::uint16_t>(input_[-1] - '0');
        blockState_ = 1;
    }
    return continueBlock();
}

std::int32_t CScpiParser::readLengthDigits() {
    while (lengthDigits_ > 0 && remaining_ > 0) {
        const char digit = *input_;
        if (digit < '0' || digit > '9') {
            result_ = receiver::StatusRecord{kInvalidBlockData, 0, 0};
            return kParseFailed;
        }
        blockLength_ = blockLength_ * 10 + static_cast<std::uint32_t>(digit - '0');
        ++input_;
        --remaining_;
        --lengthDigits_;
    }
    if (lengthDigits_ > 0) {
        return kParseMoreInput;
    }
    if (blockLength_ == 0) {
        result_ = receiver::StatusRecord{kInvalidBlockData, 0, 0};
        blockState_ = 0;
        return kParseFailed;
    }
    blockContinued_ = 0;
    blockState_ = 2;
    return kParseMessageEnd;
}

// Answers 0 when the block is complete and parsing goes on, 1 when more
// input is needed, 2 when the block failed.
std::int32_t CScpiParser::continueBlock() {
    if (blockState_ == 1) {
        const std::int32_t digits = readLengthDigits();
        if (digits != kParseMessageEnd) {
            return digits;
        }
    }
    std::int32_t answer = 2;
    if (executor_ != nullptr) {
        answer = executor_->ExecuteBlock(idParam_, suffix_ + 1, paramIndex_, input_, remaining_, blockLength_,
                                         isQuery_, blockContinued_, result_);
    } else {
        result_ = receiver::StatusRecord{kCommandError, 0, 0};
    }
    if (answer == 1) {
        blockContinued_ = 1;
        return kParseMoreInput;
    }
    paramKind_ = 3;
    if (answer != 0) {
        blockState_ = 0;
        return kParseFailed;
    }
    expected_ = blockLength_ != 0 ? afterParameterMask() : kTokenLineFeed;
    tokenStart_ = input_;
    consumed_ = 0;
    if (isQuery_ != 0) {
        queryState_ = 2;
    }
    blockState_ = 0;
    return remaining_ == 0 ? kParseMoreInput : kParseMessageEnd;
}

// Reports a status record to the status part, which has queued it when the
// call returns. The detail is the record's user text (with a frequency for
// three of them), or, at the end of a unit that began in this piece of
// input, the unit's own text.
void CScpiParser::report(const receiver::StatusRecord& record, bool withUnitText) {
    if (record.errorIndex == 0) {
        return;
    }
    char text[kStatusDetailBytes]{};
    const char* detail = StatusRecordDetail(record, text);
    if (record.userText == 0 && withUnitText && unitStart_ != nullptr && input_ < tokenStart_) {
        tokenStart_[-1] = '\0';
        detail = unitStart_;
    }
    if (statusSink_ != nullptr) {
        auto* message = receiver::NewMessage<CErrorMessage>(record.errorIndex, detail);
        statusSink_->Call(message);
        receiver::DeleteMessage(message);
    }
}

}  // namespace remote
