#pragma once
// The SCPI parser of one remote session, with its lexer.
//
// The session's reader hands every piece of input it receives to
// ExecuteMessage. The lexer cuts the bytes into tokens (a token may begin
// in one piece and end in the next), the parser resolves each header to a
// command id through the header tables, types and checks each parameter,
// and hands every parameter and every unit without parameter to the
// session's command executor as soon as it is complete. Errors become
// error messages for the session's status part; a parser error ends only
// its program message unit, a failed block its program message.
//
// The lexer works in the input buffer itself: it reduces every byte to 7
// bits and converts letters to upper case there, and an error report may
// write a NUL over a unit's terminator. The reader must not rely on the
// buffer's content afterwards.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "receiver/status_record.h"
#include "remote/language/scpi_vocabulary.h"

namespace remote {

class CCommandHandler;
class CRemoteSession;
class CScpiStatus;

// What LookupKeyword searches.
enum class LookupKind : std::uint8_t { Header = 0, Enumeration = 1, Unit = 2 };

// Answers of LookupKeyword.
inline constexpr std::int16_t kLookupNotFound = 0;
inline constexpr std::int16_t kLookupFound = 1;
inline constexpr std::int16_t kLookupOptional = 2;  // not found; the table has an optional keyword
inline constexpr std::int16_t kLookupEmpty = 4;     // an empty enumeration

// Answers of NextToken and Parse.
inline constexpr std::int32_t kTokenComplete = 0;
inline constexpr std::int32_t kInputUsedUp = 1;
inline constexpr std::int32_t kParseMessageEnd = 0;
inline constexpr std::int32_t kParseMoreInput = 1;
inline constexpr std::int32_t kParseFailed = 2;

// Counts the entries of every header, enumeration and unit table once.
void CountScpiTableEntries();
std::uint8_t HeaderTableEntries(std::size_t table);
std::uint8_t EnumTableEntries(std::size_t table);
std::uint8_t UnitTableEntries(std::size_t table);

class CScpiParser {
public:
    static constexpr std::size_t kTokenCapacity = 82;
    static constexpr std::size_t kPathLevels = 10;
    static constexpr std::size_t kKeywordLimit = 12;
    static constexpr std::size_t kNumberLimit = 40;
    static constexpr std::size_t kExponentLimit = 3;
    // After an error of a handler only the unit's end is looked for; after
    // an unexpected or invalid token also a further invalid token.
    static constexpr std::uint32_t kFailureMask = 0xC0;
    static constexpr std::uint32_t kSkipMask = 0x800000C0;

    CScpiParser() = default;
    CScpiParser(const CScpiParser&) = delete;
    CScpiParser& operator=(const CScpiParser&) = delete;

    // Clears the pending state and the links, selects the main command set
    // and counts the table entries.
    void Init();
    void SetLinks(CCommandHandler* executor, CRemoteSession* session, CScpiStatus* statusSink);
    // Selects the main (2) or the service (105) command set and restarts
    // the header path there.
    void SetRoot(std::uint16_t table);
    // Parses and executes one piece of input.
    void ExecuteMessage(char* data, std::uint16_t length);
    // True when the last piece ended inside a program message, whose rest
    // is still to come.
    bool WithinMessage() const { return newToken_ == 0 || skippingMessage_ != 0; }
    // 0: the input ended exactly at the end of a program message; 1: more
    // input is needed; 2: the input ended inside, or at the end of, a
    // message that a block or lexer failure ended (the failure is
    // reported, and the rest of that message is skipped).
    std::int32_t Parse();

    // Looks the current token (its first `length` characters) up in one
    // table; `entry` receives the matching record.
    std::int16_t LookupKeyword(std::uint16_t table, const void*& entry, LookupKind kind, std::size_t length) const;

    // The lexer: reads the next token from the current input.
    void StartInput(char* data, std::uint16_t length);
    std::int32_t NextToken(std::uint8_t& newToken, std::uint32_t& kind);
    // 0 when the collected interface escape is known (and carried out).
    std::int32_t CheckInterfaceEscape(const char* text, std::uint32_t length);
    std::string_view TokenText() const { return {tokenText_, static_cast<std::size_t>(fill_)}; }
    std::uint16_t TokenLength() const { return tokenLength_; }
    std::uint16_t SuffixLength() const { return suffixLength_; }
    std::uint16_t RootTable() const { return rootTable_; }

private:
    // The lexer's actions.
    void append(char c);
    void skip();
    void beginToken(std::uint32_t& kind);
    void putBack();
    void setKind(std::uint32_t kind);
    void markSuffixLength();
    void endEscape(std::uint32_t& kind, bool& restarted);
    bool carryOut(std::uint8_t action, std::uint8_t previousState, std::uint32_t& kind, bool& restarted);

    // The parser's token handlers.
    void ResetUnit();
    void HandleToken(std::uint32_t matched);
    void HandleCommonHeader();
    void HandleKeyword();
    void HandleColonKeyword();
    void HandleQuery();
    void HandleSpace();
    void HandleNumber();
    void HandleBasedNumber(std::uint32_t base);
    void HandleExponent();
    void HandleSuffix();
    void HandleComma();
    void HandleTextParameter(std::uint8_t kind);
    void handleUnitSuffix();
    void handleCharacterData();
    void resolveHeader(std::size_t level, std::size_t keywordLength);
    void takeNode(const ScpiNode& node);
    bool takeSuffix(const ScpiNode& node, std::size_t level, std::size_t keywordLength);
    std::size_t keywordLength() const;
    void loadDescriptor(std::uint16_t type);
    void finishNumber();
    void countParameter() { ++paramIndex_; }
    std::uint32_t afterParameterMask() const;
    std::uint8_t ReportUnexpected(std::uint32_t kind) const;
    void fail(std::uint8_t errorIndex);
    bool errorPending() const { return result_.errorIndex != 0; }

    // Execution.
    void endOfUnit(bool lineFeed);
    void executePending(char terminator);
    std::int32_t startBlock(std::uint32_t kind);
    std::int32_t continueBlock();
    std::int32_t readLengthDigits();
    void closeOpenResponse();
    void failMessage(char* position);
    // Skips input up to and with the line feed that ends the failed
    // message; false when the piece ended before it.
    bool skipToMessageEnd();
    void commitMessage();
    void report(const receiver::StatusRecord& record, bool withUnitText);
    std::int16_t commandId() const { return idParam_ != -1 ? idParam_ : id_; }

    // Block data in progress.
    std::uint8_t blockState_ = 0;  // 0 none, 1 length digits, 2 data
    std::uint32_t blockLength_ = 0;
    std::uint16_t lengthDigits_ = 0;
    std::uint16_t blockContinued_ = 0;
    // 1 while the rest of a failed message is skipped.
    std::uint8_t skippingMessage_ = 0;

    // The current unit.
    std::uint8_t defaultSuffix_[kPathLevels]{};
    std::uint16_t paramType_ = 0xFFFF;
    std::uint16_t paramIndex_ = 0;
    std::uint16_t paramCount_ = 0;
    char tokenText_[kTokenCapacity + 1]{};
    char paramText_[kTokenCapacity + 1]{};
    std::uint32_t enumValue_ = 0;
    std::uint16_t headerCount_ = 0;
    std::uint16_t depth_ = 0;
    std::uint16_t pointCount_ = 0;
    std::uint16_t inputLength_ = 0;
    std::uint16_t remaining_ = 0;
    std::uint16_t consumed_ = 0;
    std::uint16_t tokenLength_ = 0;
    std::uint16_t suffixLength_ = 0;
    std::uint16_t currentTable_ = kMainRootTable;
    std::uint16_t rootTable_ = kMainRootTable;
    std::uint16_t unitTable_ = 0;
    std::uint16_t enumTable_ = 0;
    std::uint32_t expected_ = 0;
    std::int16_t exponent_ = 0;
    std::int16_t unit_ = 0;
    std::uint16_t queryState_ = 0;  // 0 none, 1 a response begun, 2 a query answered
    std::uint8_t isQuery_ = 0;
    std::uint8_t paramKind_ = 0;
    std::int16_t idParam_ = -1;
    std::int16_t id_ = -2;
    char* input_ = nullptr;
    char* tokenStart_ = nullptr;
    char* suffixStart_ = nullptr;
    char* unitStart_ = nullptr;
    std::uint8_t tableStack_[kPathLevels]{};
    // Suffixes of levels 1 to 10, and the 0 that ends them after the
    // deepest level.
    std::uint16_t suffix_[kPathLevels + 2]{};
    std::uint8_t colonIsRoot_ = 0;
    std::uint8_t mode_ = 0;  // a plain keyword: 0 header, 1 unit suffix, 2 character data
    std::uint8_t newToken_ = 1;
    std::uint8_t firstQuery_ = 1;
    const ScpiNode* found_ = nullptr;
    const ScpiParamDescriptor* paramDescriptor_ = nullptr;

    // The lexer's automaton.
    std::uint8_t charClass_ = 0;
    std::uint8_t state_ = 0;
    std::uint8_t action_ = 0;
    char rawChar_ = 0;
    char* scan_ = nullptr;
    std::int16_t fill_ = 0;
    std::uint32_t tokenKind_ = 0;
    std::uint32_t matched_ = 0;
    std::uint32_t escapeLength_ = 0;
    char escapeText_[10]{};
    std::uint8_t savedState_ = 0;
    std::uint16_t escapesThisCall_ = 0;

    CCommandHandler* executor_ = nullptr;
    receiver::StatusRecord result_{};
    CRemoteSession* session_ = nullptr;
    CScpiStatus* statusSink_ = nullptr;
};

}  // namespace remote
