// The parser's token handlers: headers resolved through the header tables
// (optional keywords, numeric suffixes, the path kept from unit to unit),
// queries, and every kind of parameter with its units and enumerations.

#include <cstring>

#include "data/scpi/scpi_enumerations.h"
#include "data/scpi/scpi_header_tables.h"
#include "data/scpi/scpi_parameter_types.h"
#include "data/scpi/scpi_units.h"
#include "remote/language/scpi_parser.h"
#include "remote/language/scpi_text.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

// Turns the tokens of a command line into a resolved header and its parameters. HandleToken()
// passes a token to one handler, which works on tokenText_ and fill_ and leaves in expected_ the
// token kinds that may follow, or calls fail(). Header keywords walk the tables through
// currentTable_ and tableStack_; the first blank after the header loads the parameter descriptor,
// and a comma executes the pending parameter and loads the next descriptor. mode_ decides what a
// keyword token means: 0 a header, 1 a unit after a number, 2 character data.
constexpr std::uint16_t kNoType = 0xFFFF;
// Two digits at most, so a written suffix cannot exceed 99.
constexpr std::size_t kSuffixDigitLimit = 2;

constexpr std::uint8_t kCommandError = 1;
constexpr std::uint8_t kInvalidSeparator = 4;
constexpr std::uint8_t kSyntaxError = 3;
constexpr std::uint8_t kDataTypeError = 5;
constexpr std::uint8_t kMnemonicTooLong = 10;
constexpr std::uint8_t kUndefinedHeader = 11;
// The "Other" variants serve lookups that fail with an answer besides kLookupNotFound, such as a
// common command table that offers only an optional entry.
constexpr std::uint8_t kUndefinedHeaderOther = 12;
constexpr std::uint8_t kSuffixOutOfRange = 13;
constexpr std::uint8_t kExponentTooLarge = 15;
constexpr std::uint8_t kTooManyDigits = 16;
constexpr std::uint8_t kNumericNotAllowed = 17;
constexpr std::uint8_t kInvalidSuffix = 18;
constexpr std::uint8_t kInvalidSuffixOther = 19;
constexpr std::uint8_t kSuffixTooLong = 20;
constexpr std::uint8_t kInvalidCharacterData = 22;
constexpr std::uint8_t kInvalidCharacterDataOther = 23;
constexpr std::uint8_t kCharacterDataTooLong = 24;
constexpr std::uint8_t kStringNotAllowed = 27;
constexpr std::uint8_t kBlockNotAllowed = 29;
constexpr std::uint8_t kExpressionNotAllowed = 31;

constexpr std::uint32_t kAfterExponent = kTokenExponent | kTokenWhiteSpace;
// A unit made of letters alone arrives as a keyword token, so keywords are admitted next to
// compound suffixes; mode_ 1 then sends them to handleUnitSuffix().
constexpr std::uint32_t kAfterUnitStart = kTokenCompoundSuffix | kTokenWhiteSpace | kTokenKeyword;

// Adding one to the complement leaves only the lowest set bit in common with the mask: 0110 gives
// 0010. A zero mask gives zero, which HandleToken() answers with a command error.
constexpr std::uint32_t lowestBit(std::uint32_t mask) { return mask & (~mask + 1); }

// Searches `count` entries of a table for the token; the header tables
// also remember their last optional keyword.
template <typename Entry, typename Name>
std::int16_t search(const char* token, std::size_t length, const Entry* entries, std::size_t count, Name name,
                    const void*& found) {
    // An optional entry is only a fallback: the scan goes on after it, so a real match further
    // down wins, and among several optional entries the last one is kept.
    const Entry* optional = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t match = MatchKeyword(token, name(entries[i]), length);
        if (match == 0) {
            found = &entries[i];
            return kLookupFound;
        }
        if (match == 2) {
            optional = &entries[i];
        }
    }
    if (optional != nullptr) {
        found = optional;
        return kLookupOptional;
    }
    return kLookupNotFound;
}

// Entry counts of the ROM tables, one array per kind of table, indexed by table number.
struct TableCounts {
    std::uint8_t header[kHeaderTableCount]{};
    std::uint8_t enumeration[kEnumTableCount]{};
    std::uint8_t unit[kUnitTableCount]{};
};

template <std::size_t N, typename Entry, typename Name>
void countEntries(const std::array<const Entry*, N>& tables, std::uint8_t (&counts)[N], Name name) {
    for (std::size_t table = 0; table < N; ++table) {
        std::uint8_t count = 0;
        // An empty name ends a table. The bound is tested first, so the count fits its 8 bits and
        // no entry past index 254 is read.
        while (count < 255 && name(tables[table][count])[0] != '\0') {
            ++count;
        }
        counts[table] = count;
    }
}

constexpr auto nodeName = [](const ScpiNode& node) { return node.keyword; };
constexpr auto enumName = [](const ScpiEnumEntry& entry) { return entry.name; };
constexpr auto unitName = [](const ScpiUnitEntry& entry) { return entry.name; };

const TableCounts& tableCounts() {
    // Counted once, on the first call; later calls return the same object.
    static const TableCounts counts = [] {
        TableCounts result;
        countEntries(romdata::kScpiHeaderTables, result.header, nodeName);
        countEntries(romdata::kScpiEnumerations, result.enumeration, enumName);
        countEntries(romdata::kScpiUnitTables, result.unit, unitName);
        return result;
    }();
    return counts;
}

}  // namespace

// Forces the counting to happen now instead of during the first lookup.
void CountScpiTableEntries() { tableCounts(); }

std::uint8_t HeaderTableEntries(std::size_t table) {
    // A table number out of range counts as an empty table, so callers need no check of their own
    // before asking.
    return table < kHeaderTableCount ? tableCounts().header[table] : 0;
}

std::uint8_t EnumTableEntries(std::size_t table) {
    return table < kEnumTableCount ? tableCounts().enumeration[table] : 0;
}

std::uint8_t UnitTableEntries(std::size_t table) { return table < kUnitTableCount ? tableCounts().unit[table] : 0; }

// Searches the table that kind and table number select for the first `length` characters of the
// token. entry is written only for kLookupFound and kLookupOptional, and the caller must cast it
// to the entry type that belongs to kind.
std::int16_t CScpiParser::LookupKeyword(std::uint16_t table, const void*& entry, LookupKind kind,
                                        std::size_t length) const {
    switch (kind) {
    case LookupKind::Header:
        if (table >= kHeaderTableCount) {
            return kLookupNotFound;
        }
        return search(tokenText_, length, romdata::kScpiHeaderTables[table], HeaderTableEntries(table), nodeName,
                      entry);
    case LookupKind::Enumeration:
        if (table >= kEnumTableCount) {
            return kLookupNotFound;
        }
        // An enumeration without entries is told apart from a failed search, because
        // handleCharacterData() then accepts the token as free text.
        if (EnumTableEntries(table) == 0) {
            return kLookupEmpty;
        }
        return search(tokenText_, length, romdata::kScpiEnumerations[table], EnumTableEntries(table), enumName,
                      entry);
    case LookupKind::Unit:
        if (table >= kUnitTableCount) {
            return kLookupNotFound;
        }
        return search(tokenText_, length, romdata::kScpiUnitTables[table], UnitTableEntries(table), unitName, entry);
    }
    return kLookupNotFound;
}

// Records the error and replaces expected_. It has to come after any other assignment to expected_
// in a handler, or the failure mask would be lost.
void CScpiParser::fail(std::uint8_t errorIndex) {
    result_.errorIndex = errorIndex;
    expected_ = kFailureMask;
}

void CScpiParser::HandleToken(std::uint32_t matched) {
    // matched may carry several kinds at once; only the lowest bit selects the handler, so the bit
    // order of the kinds sets their priority.
    const std::uint32_t bit = lowestBit(matched);
    switch (bit) {
    case kTokenCommonKeyword:
        HandleCommonHeader();
        return;
    case kTokenKeyword:
        HandleKeyword();
        return;
    case kTokenColonKeyword:
        HandleColonKeyword();
        return;
    case kTokenQuery:
        HandleQuery();
        return;
    case kTokenWhiteSpace:
        HandleSpace();
        return;
    case kTokenPositiveInteger:
    case kTokenNegativeInteger:
    case kTokenPositiveReal:
    case kTokenNegativeReal:
        HandleNumber();
        return;
    case kTokenHexadecimal:
        HandleBasedNumber(16);
        return;
    case kTokenBinary:
        HandleBasedNumber(2);
        return;
    case kTokenOctal:
        HandleBasedNumber(8);
        return;
    case kTokenString:
        // The argument becomes paramKind_. The handlers here use 1 for numbers, 2 for enumeration
        // entries, 4 for strings, 5 for expressions and 6 for free character data; 0 means that no
        // parameter is pending.
        HandleTextParameter(4);
        return;
    case kTokenExpression:
        HandleTextParameter(5);
        return;
    case kTokenExponent:
        HandleExponent();
        return;
    case kTokenCompoundSuffix:
        HandleSuffix();
        return;
    case kTokenComma:
        HandleComma();
        return;
    default:
        fail(kCommandError);
        return;
    }
}

// Chooses the error for a token that expected_ does not admit; it only returns the index and
// changes nothing. The order of the tests matters, since a missing separator outranks the kind of
// token found.
std::uint8_t CScpiParser::ReportUnexpected(std::uint32_t kind) const {
    if ((expected_ & (kTokenWhiteSpace | kTokenComma)) != 0) {
        return kInvalidSeparator;
    }
    const std::uint32_t bit = lowestBit(kind);
    if (bit == kTokenCommonKeyword) {
        return kSyntaxError;
    }
    if ((bit & (kTokenDecimalNumbers | kTokenBasedNumbers)) != 0) {
        // A number of the wrong form is a type error where some other number would do; where no
        // number is accepted at all, numeric data itself is refused. Blocks below follow the same
        // rule.
        return (expected_ & (kTokenDecimalNumbers | kTokenBasedNumbers)) != 0 ? kDataTypeError : kNumericNotAllowed;
    }
    if ((bit & kTokenBlocks) != 0) {
        return (expected_ & kTokenBlocks) != 0 ? kDataTypeError : kBlockNotAllowed;
    }
    if (bit == kTokenString) {
        return kStringNotAllowed;
    }
    if (bit == kTokenExpression) {
        return kExpressionNotAllowed;
    }
    return kSyntaxError;
}

std::uint32_t CScpiParser::afterParameterMask() const {
    // A count of 0 stands for an open-ended list, where a comma or the end may follow any
    // parameter. Otherwise a comma is required until paramIndex_ reaches the count, and only a
    // terminator is accepted after that.
    if (paramCount_ == 0) {
        return kTokenComma | kTokenTerminators;
    }
    return paramIndex_ < paramCount_ ? kTokenComma : kTokenTerminators;
}

// Resolves a common command in its own table. currentTable_, tableStack_ and depth_ stay as they
// are, so a later unit can still continue the header path from before.
void CScpiParser::HandleCommonHeader() {
    // HandleSpace() takes a blank as the end of the header only while this is 1.
    if (headerCount_ == 0) {
        headerCount_ = 1;
    }
    if (static_cast<std::size_t>(fill_) > kKeywordLimit) {
        fail(kMnemonicTooLong);
        return;
    }
    const void* entry = nullptr;
    const std::int16_t answer =
        LookupKeyword(kCommonCommandTable, entry, LookupKind::Header, static_cast<std::size_t>(fill_));
    if (answer != kLookupFound) {
        fail(answer == kLookupNotFound ? kUndefinedHeader : kUndefinedHeaderOther);
        return;
    }
    found_ = static_cast<const ScpiNode*>(entry);
    expected_ = found_->follow;
    // The table's marker for "no parameter" is translated to kNoType, the value that HandleSpace()
    // and HandleComma() test.
    paramType_ = found_->paramType == kNoParamType ? kNoType : found_->paramType;
    idParam_ = found_->idParam;
    id_ = found_->id;
}

void CScpiParser::HandleKeyword() {
    if (headerCount_ == 0) {
        headerCount_ = 1;
    }
    if (mode_ == 1) {
        handleUnitSuffix();
        return;
    }
    if (mode_ == 2) {
        handleCharacterData();
        return;
    }
    // The first keyword of a unit continues the path of the unit before,
    // without the levels that optional keywords added.
    if (depth_ == 0) {
        tableStack_[0] = static_cast<std::uint8_t>(rootTable_);
        currentTable_ = rootTable_;
        depth_ = 1;
    } else {
        // resolveHeader() copies the table below when it adds an optional level, so equal
        // neighbours mark such levels. A stack of 3, 7, 7 shrinks to 3, 7.
        while (depth_ > 1 && tableStack_[depth_ - 1] == tableStack_[depth_ - 2]) {
            --depth_;
        }
        // currentTable_ had moved on to the child of the last keyword. Going back to the stacked
        // table lets the new keyword be found among the siblings of that one.
        currentTable_ = tableStack_[depth_ - 1];
    }
    if (static_cast<std::size_t>(fill_) > kKeywordLimit) {
        fail(kMnemonicTooLong);
        return;
    }
    resolveHeader(depth_, keywordLength());
}

void CScpiParser::HandleColonKeyword() {
    if (headerCount_ == 0) {
        headerCount_ = 1;
    }
    // A leading colon restarts at the root and forgets the path. takeNode() clears the flag, so
    // later colons in the same header descend instead.
    if (colonIsRoot_ != 0) {
        colonIsRoot_ = 0;
        currentTable_ = rootTable_;
        depth_ = 0;
    }
    // Child table 0 marks a node with nothing below it, so no further keyword can follow.
    if (currentTable_ == 0) {
        fail(kCommandError);
        return;
    }
    // The self-referring LAN address node could repeat a path without end;
    // the path keeps ten levels and a deeper header is undefined.
    if (depth_ >= kPathLevels) {
        fail(kUndefinedHeader);
        return;
    }
    // The table searched is stored, not the one found, because a following unit resumes in it.
    tableStack_[depth_] = static_cast<std::uint8_t>(currentTable_);
    ++depth_;
    if (static_cast<std::size_t>(fill_) > kKeywordLimit) {
        fail(kMnemonicTooLong);
        return;
    }
    resolveHeader(depth_, keywordLength());
}

// Resolves a header keyword at path level `level` in the current table. A
// keyword that the table lacks but a child of its optional keyword has is
// taken as if the optional keyword had been given.
void CScpiParser::resolveHeader(std::size_t level, std::size_t keywordLength) {
    // Each pass that does not return goes one level deeper, so the check against kPathLevels ends
    // the loop even if optional keywords lead back to themselves.
    for (;;) {
        const void* entry = nullptr;
        const std::int16_t answer = LookupKeyword(currentTable_, entry, LookupKind::Header, keywordLength);
        if (answer == kLookupFound) {
            const auto& node = *static_cast<const ScpiNode*>(entry);
            // takeNode() must run first: takeSuffix() may fail, and its failure mask has to
            // replace the node's follow mask.
            takeNode(node);
            takeSuffix(node, level, keywordLength);
            return;
        }
        if (answer != kLookupOptional) {
            fail(answer == kLookupNotFound ? kUndefinedHeader : kUndefinedHeaderOther);
            return;
        }
        const auto& optional = *static_cast<const ScpiNode*>(entry);
        if (optional.child == 0 || level >= kPathLevels) {
            fail(kUndefinedHeader);
            return;
        }
        // The implied keyword gets suffix 1, marked as defaulted. Say table 3 holds an optional
        // keyword with child 7 and the token is only in 7: at level 1, suffix_[1] becomes 1,
        // tableStack_[1] repeats 3, and the same token is searched again in table 7 at level 2.
        suffix_[level] = 1;
        defaultSuffix_[level - 1] = 1;
        tableStack_[level] = tableStack_[level - 1];
        ++level;
        depth_ = static_cast<std::uint16_t>(level);
        currentTable_ = optional.child;
    }
}

// Makes the node the current one: its child table is where the next colon keyword is searched, and
// its follow mask says what may come next.
void CScpiParser::takeNode(const ScpiNode& node) {
    found_ = &node;
    currentTable_ = node.child;
    paramType_ = node.paramType == kNoParamType ? kNoType : node.paramType;
    expected_ = node.follow;
    idParam_ = node.idParam;
    id_ = node.id;
    colonIsRoot_ = 0;
}

// The keyword without its numeric suffix.
std::size_t CScpiParser::keywordLength() const {
    const auto length = static_cast<std::size_t>(fill_);
    // The digits are cut off before the lookup, so "OUTP2" with one suffix digit is searched by 4
    // characters. If the suffix would leave nothing, the whole length is used, which also keeps
    // the subtraction from wrapping.
    return suffixLength_ < length ? length - suffixLength_ : length;
}

// Checks the numeric suffix and stores it for this level. suffix_ is indexed by level and
// defaultSuffix_ by level - 1; both callers of resolveHeader() pass a level of at least 1.
bool CScpiParser::takeSuffix(const ScpiNode& node, std::size_t level, std::size_t keywordLength) {
    if (suffixLength_ > kSuffixDigitLimit) {
        fail(kSuffixOutOfRange);
        return false;
    }
    std::uint16_t value = 1;
    // Keeps an omitted suffix distinguishable from a written 1, since both store the value 1.
    defaultSuffix_[level - 1] = suffixLength_ == 0 ? 1 : 0;
    if (suffixLength_ != 0) {
        value = 0;
        for (std::size_t i = 0; i < suffixLength_; ++i) {
            value = static_cast<std::uint16_t>(value * 10 + (tokenText_[keywordLength + i] - '0'));
        }
    }
    const bool takesSuffix = (node.follow & kFollowNumericSuffix) != 0;
    // A node that takes suffixes refuses only 0. Any other node accepts 1, written or implied, and
    // refuses the rest, so a 2 after it is out of range.
    if (takesSuffix ? value == 0 : value != 1) {
        fail(kSuffixOutOfRange);
        return false;
    }
    suffix_[level] = value;
    // Zero is never stored for a resolved level, so it clears what a longer header left behind.
    // With level at kPathLevels this writes index kPathLevels + 1, which suffix_ must have room
    // for.
    suffix_[level + 1] = 0;
    return true;
}

void CScpiParser::HandleQuery() {
    // Only the first query begins the response; further queries find the flag cleared and add to
    // the same one.
    if (firstQuery_ != 0) {
        if (session_ != nullptr) {
            session_->BeginResponse();
        }
        firstQuery_ = 0;
        queryState_ = 1;
    }
    isQuery_ = 1;
    // Parameters may follow the question mark only if the header itself allowed a blank after it.
    const bool takesParameters = found_ != nullptr && (found_->follow & kTokenWhiteSpace) != 0;
    expected_ = takesParameters ? (kTokenWhiteSpace | kTokenTerminators) : kTokenTerminators;
}

void CScpiParser::loadDescriptor(std::uint16_t type) {
    // A type out of range falls back to descriptor 0. kNoType would end up there too, so both
    // callers test for it first.
    paramDescriptor_ = &romdata::kScpiParamTypes[type < kParamTypeCount ? type : 0];
    expected_ = paramDescriptor_->acceptMask;
    unitTable_ = paramDescriptor_->unitTable;
    enumTable_ = paramDescriptor_->enumTable;
}

void CScpiParser::HandleSpace() {
    if (headerCount_ != 1) {
        // One blank between a number and its exponent or unit.
        expected_ &= ~kTokenWhiteSpace;
        ++headerCount_;
        return;
    }
    // A blank after the header announces parameters, which a header without a parameter type
    // cannot take.
    if (paramType_ == kNoType) {
        fail(kCommandError);
        return;
    }
    loadDescriptor(paramType_);
    // The count comes from the first descriptor and stays for the whole list; HandleComma() loads
    // later descriptors without touching it.
    paramCount_ = paramDescriptor_->count;
    if (mode_ == 0) {
        mode_ = 2;
    }
    // From here on a blank belongs to the parameters and no longer ends the header.
    headerCount_ = 2;
}

// Common end of all number forms; paramText_ must already hold the digits. Exponent and unit get
// defaults here, and HandleExponent() or handleUnitSuffix() overwrites them if such a token
// follows.
void CScpiParser::finishNumber() {
    exponent_ = 0;
    // The first entry of the unit table supplies the value for a number written without a unit.
    unit_ = romdata::kScpiUnitTables[unitTable_ < kUnitTableCount ? unitTable_ : 0][0].value;
    countParameter();
    expected_ = afterParameterMask();
    if (paramDescriptor_->exponent == 1) {
        expected_ |= kAfterExponent;
    }
    // Unit table 0 means that the parameter takes no unit. Otherwise mode_ 1 makes the next
    // keyword a unit until a comma sets it back to 2.
    if (unitTable_ != 0) {
        expected_ |= kAfterUnitStart;
        mode_ = 1;
    }
    paramKind_ = 1;
}

void CScpiParser::HandleNumber() {
    if (static_cast<std::size_t>(fill_) > kNumberLimit) {
        fail(kTooManyDigits);
        return;
    }
    // A plus sign is dropped, so "+1.5" is stored as "1.5"; ShiftDecimalPoint() treats only '-' as
    // a sign.
    const std::size_t skipSign = tokenText_[0] == '+' ? 1 : 0;
    const std::size_t length = static_cast<std::size_t>(fill_) - skipSign;
    std::memcpy(paramText_, tokenText_ + skipSign, length);
    paramText_[length] = '\0';
    // Ends as 0 for an integer text and 1 for one with a decimal point.
    pointCount_ = 0;
    for (std::size_t i = 0; i < length; ++i) {
        pointCount_ = static_cast<std::uint16_t>(pointCount_ + (paramText_[i] == '.' ? 1 : 0));
    }
    finishNumber();
}

void CScpiParser::HandleBasedNumber(std::uint32_t base) {
    const std::size_t digitLimit = base == 16 ? 4 : base == 2 ? 16 : 8;
    if (static_cast<std::size_t>(fill_) > digitLimit) {
        fail(kTooManyDigits);
        return;
    }
    // Each digit shifts the value by one place of the base: binary "101" runs through 1, 2 and 5.
    std::uint32_t value = 0;
    for (std::int16_t i = 0; i < fill_; ++i) {
        value = value * base + static_cast<std::uint32_t>(tokenText_[i] - '0');
    }
    // The value is stored as decimal text, like any other number, and reduced to 16 bits. Eight
    // octal digits can hold 24 bits: octal 200001 is 65537 and becomes "1".
    UnsignedToText(value % 65536, paramText_);
    pointCount_ = 0;
    finishNumber();
}

void CScpiParser::HandleExponent() {
    if (static_cast<std::size_t>(fill_) > kExponentLimit) {
        fail(kExponentTooLarge);
        return;
    }
    // The token's length is kept in fill_, but the conversion reads up to a NUL.
    tokenText_[fill_] = '\0';
    std::int32_t value = 0;
    TextToInt32(tokenText_, value);
    exponent_ = static_cast<std::int16_t>(value);
    // The number was already counted by finishNumber(), so countParameter() is not called again.
    // Exponents are no longer admitted, only a unit or what follows a parameter.
    expected_ = afterParameterMask();
    if (unitTable_ != 0) {
        expected_ |= kAfterUnitStart;
        mode_ = 1;
    }
}

void CScpiParser::HandleSuffix() { handleUnitSuffix(); }

// Reached from HandleSuffix() for compound units and from HandleKeyword() in mode_ 1 for units of
// letters alone.
void CScpiParser::handleUnitSuffix() {
    if (static_cast<std::size_t>(fill_) > kKeywordLimit) {
        fail(kSuffixTooLong);
        return;
    }
    const void* entry = nullptr;
    const std::int16_t answer = LookupKeyword(unitTable_, entry, LookupKind::Unit, static_cast<std::size_t>(fill_));
    if (answer != kLookupFound) {
        fail(answer == kLookupNotFound ? kInvalidSuffix : kInvalidSuffixOther);
        return;
    }
    unit_ = static_cast<const ScpiUnitEntry*>(entry)->value;
    // Drops the unit kinds from the mask, so a second unit is not accepted.
    expected_ = afterParameterMask();
}

void CScpiParser::handleCharacterData() {
    if (static_cast<std::size_t>(fill_) > kKeywordLimit) {
        fail(kCharacterDataTooLong);
        return;
    }
    const void* entry = nullptr;
    const std::int16_t answer =
        LookupKeyword(enumTable_, entry, LookupKind::Enumeration, static_cast<std::size_t>(fill_));
    if (answer == kLookupFound) {
        const auto& enumEntry = *static_cast<const ScpiEnumEntry*>(entry);
        paramKind_ = 2;
        // For kind 2 paramText_ holds two raw bytes, the group and the low byte of the value, and
        // not a text. enumValue_ keeps the full value: 258 leaves 2 in the byte.
        paramText_[0] = static_cast<char>(enumEntry.group);
        paramText_[1] = static_cast<char>(enumEntry.value & 0xFF);
        enumValue_ = static_cast<std::uint32_t>(enumEntry.value);
    } else if (answer == kLookupEmpty) {
        paramKind_ = 6;
        std::memcpy(paramText_, tokenText_, static_cast<std::size_t>(fill_));
        paramText_[fill_] = '\0';
    } else {
        fail(answer == kLookupNotFound ? kInvalidCharacterData : kInvalidCharacterDataOther);
        return;
    }
    countParameter();
    expected_ = afterParameterMask();
}

// Keeps a string or expression as the token delivered it; nothing is looked up or converted.
void CScpiParser::HandleTextParameter(std::uint8_t kind) {
    std::memcpy(paramText_, tokenText_, static_cast<std::size_t>(fill_));
    paramText_[fill_] = '\0';
    paramKind_ = kind;
    countParameter();
    expected_ = afterParameterMask();
}

void CScpiParser::HandleComma() {
    // The following type is taken from the descriptor of the parameter just ended, before that
    // parameter is executed.
    paramType_ = paramDescriptor_ == nullptr || paramDescriptor_->next == kNoParamType ? kNoType
                                                                                        : paramDescriptor_->next;
    // A comma with no parameter before it is an error. The index is set directly because the check
    // at the end applies the failure mask for every error raised here.
    if (paramKind_ == 0) {
        result_.errorIndex = kCommandError;
    } else {
        executePending(',');
    }
    // Marks the parameter as used up, so that another comma straight after this one cannot execute
    // it twice.
    paramKind_ = 0;
    // Executing the parameter may itself have failed; the next descriptor is loaded only if it did
    // not.
    if (!errorPending()) {
        if (paramType_ == kNoType) {
            result_.errorIndex = kCommandError;
        } else {
            loadDescriptor(paramType_);
            mode_ = 2;
        }
    }
    if (errorPending()) {
        expected_ = kFailureMask;
    }
}

}  // namespace remote
