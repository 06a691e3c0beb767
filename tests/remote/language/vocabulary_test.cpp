// The command tree checked by walking it: every header path of both
// command sets resolves, in long, short and lower-case form, to its node's
// command ids; every table, parameter type, enumeration and unit that a
// path reaches is well formed; and every keyword of character data and
// every unit suffix is found as itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/scpi/scpi_enumerations.h"
#include "data/scpi/scpi_error_texts.h"
#include "data/scpi/scpi_header_tables.h"
#include "data/scpi/scpi_parameter_types.h"
#include "data/scpi/scpi_units.h"
#include "remote/language/scpi_parser.h"
#include "remote/language/scpi_text.h"
#include "tests/remote/language/parser_harness.h"

namespace remote::testing {
namespace {

std::string bare(const char* keyword) {
    std::string text(keyword);
    if (!text.empty() && text.front() == '[') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

bool optional(const char* keyword) { return keyword[0] == '['; }

// The short form: the characters before the first lower-case letter.
std::string shortForm(const char* keyword) {
    std::string text = bare(keyword);
    const auto lower = std::find_if(text.begin(), text.end(), [](char c) { return std::islower(c) != 0; });
    return std::string(text.begin(), lower);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<const ScpiNode*> entries(std::size_t table) {
    std::vector<const ScpiNode*> nodes;
    for (const ScpiNode* node = romdata::kScpiHeaderTables[table]; node->keyword[0] != '\0'; ++node) {
        nodes.push_back(node);
    }
    return nodes;
}

// One header path: its nodes from the root down.
using Path = std::vector<const ScpiNode*>;

// Every path of a command set, depth first. A table already on the path
// (the LAN address node names its own table) is not entered again.
void walk(std::size_t table, Path& path, std::vector<std::size_t>& tables, std::vector<Path>& paths) {
    tables.push_back(table);
    for (const ScpiNode* node : entries(table)) {
        path.push_back(node);
        paths.push_back(path);
        if (node->child != 0 && std::find(tables.begin(), tables.end(), node->child) == tables.end()) {
            walk(node->child, path, tables, paths);
        }
        path.pop_back();
    }
    tables.pop_back();
}

std::vector<Path> pathsOf(std::size_t root) {
    std::vector<Path> paths;
    Path path;
    std::vector<std::size_t> tables;
    walk(root, path, tables, paths);
    return paths;
}

enum class Form { Long, Short, LowerLong, ShortWithoutOptional };

std::string spell(const Path& path, Form form, const char* prefix = "") {
    std::string text = prefix;
    for (const ScpiNode* node : path) {
        if (form == Form::ShortWithoutOptional && optional(node->keyword)) {
            continue;
        }
        const std::string keyword = form == Form::Long        ? upper(bare(node->keyword))
                                    : form == Form::LowerLong ? lower(bare(node->keyword))
                                                              : shortForm(node->keyword);
        text += (text.size() > std::strlen(prefix) ? ":" : "") + keyword;
    }
    return text;
}

// A parameter that a parameter type accepts.
std::string sampleParameter(const ScpiParamDescriptor& type) {
    if ((type.acceptMask & kTokenKeyword) != 0) {
        const ScpiEnumEntry* first = romdata::kScpiEnumerations[type.enumTable];
        return first->name[0] != '\0' ? bare(first->name) : "NAME";
    }
    if ((type.acceptMask & (kTokenPositiveInteger | kTokenHexadecimal)) != 0) {
        return "1";
    }
    if ((type.acceptMask & kTokenString) != 0) {
        return "'x'";
    }
    if ((type.acceptMask & kTokenExpression) != 0) {
        return "(@1)";
    }
    return "#11x";
}

// As many parameters as a command that begins with `type` needs.
std::string sampleParameters(std::uint8_t type) {
    const std::size_t count = romdata::kScpiParamTypes[type].count;
    std::string text = sampleParameter(romdata::kScpiParamTypes[type]);
    for (std::size_t given = 1; given < count; ++given) {
        type = romdata::kScpiParamTypes[type].next;
        text += "," + sampleParameter(romdata::kScpiParamTypes[type]);
    }
    return text;
}

// The line the recording executor writes for a header used as a query,
// an event or with its first parameter.
std::string expectedQuery(const ScpiNode& node, bool query) {
    return std::to_string(node.id) + (query ? "? query" : " query");
}

class HeaderPaths : public ::testing::TestWithParam<std::size_t> {};

// The common commands are headers of the main set with a '*'.
struct CommandSet {
    std::uint16_t root;
    const char* prefix;
};

CommandSet commandSet(std::size_t table) {
    if (table == kCommonCommandTable) {
        return {kMainRootTable, "*"};
    }
    return {static_cast<std::uint16_t>(table), ""};
}

TEST_P(HeaderPaths, ResolveToTheirNodesIdsInEveryForm) {
    const std::vector<Path> paths = pathsOf(GetParam());
    const CommandSet set = commandSet(GetParam());
    ASSERT_FALSE(paths.empty());
    for (const Path& path : paths) {
        const ScpiNode& node = *path.back();
        for (Form form : {Form::Long, Form::Short, Form::LowerLong}) {
            const std::string header = spell(path, form, set.prefix);
            if ((node.follow & kTokenQuery) != 0) {
                ParserHarness harness;
                harness.parser.SetRoot(set.root);
                harness.feed(header + "?\n");
                EXPECT_EQ(harness.executor.calls, (std::vector<std::string>{expectedQuery(node, true), "commit"}))
                    << header;
            }
            if ((node.follow & kTokenLineFeed) != 0) {
                ParserHarness harness;
                harness.parser.SetRoot(set.root);
                harness.feed(header + "\n");
                EXPECT_EQ(harness.executor.calls, (std::vector<std::string>{expectedQuery(node, false), "commit"}))
                    << header;
            }
            if ((node.follow & kTokenWhiteSpace) != 0) {
                ParserHarness harness;
                harness.parser.SetRoot(set.root);
                harness.feed(header + " " + sampleParameters(node.paramType) + "\n");
                ASSERT_FALSE(harness.executor.calls.empty()) << header;
                EXPECT_EQ(harness.executor.calls.front().substr(0, harness.executor.calls.front().find(' ')),
                          std::to_string(node.idParam))
                    << header;
            }
            if ((node.follow & (kTokenQuery | kTokenLineFeed | kTokenWhiteSpace)) == 0) {
                ParserHarness harness;
                harness.parser.SetRoot(set.root);
                harness.feed(header + "\n");
                EXPECT_EQ(harness.errorCodes().size(), 1u) << header;
            }
        }
    }
}

// Leaving out optional keywords reaches the same node wherever the shorter
// header names only that node.
TEST_P(HeaderPaths, ResolveWithoutTheirOptionalKeywords) {
    std::map<std::string, std::set<std::pair<int, int>>> meanings;
    const std::vector<Path> paths = pathsOf(GetParam());
    const CommandSet set = commandSet(GetParam());
    for (const Path& path : paths) {
        for (Form form : {Form::Short, Form::ShortWithoutOptional}) {
            meanings[spell(path, form, set.prefix)].insert({path.back()->id, path.back()->idParam});
        }
    }
    int checked = 0;
    for (const Path& path : paths) {
        const ScpiNode& node = *path.back();
        const std::string header = spell(path, Form::ShortWithoutOptional, set.prefix);
        if (header.empty() || meanings[header].size() != 1 || (node.follow & kTokenQuery) == 0 || node.id < 0) {
            continue;
        }
        ParserHarness harness;
        harness.parser.SetRoot(set.root);
        harness.feed(header + "?\n");
        EXPECT_EQ(harness.executor.calls, (std::vector<std::string>{expectedQuery(node, true), "commit"})) << header;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(CommandSets, HeaderPaths,
                         ::testing::Values(std::size_t{kCommonCommandTable}, std::size_t{kMainRootTable},
                                           std::size_t{kServiceRootTable}));

TEST(HeaderTables, AreWellFormedAndAllReachable) {
    std::set<std::size_t> reached{0};
    for (std::size_t root : {kCommonCommandTable, kMainRootTable, kServiceRootTable}) {
        reached.insert(root);
        for (const Path& path : pathsOf(root)) {
            if (path.back()->child != 0) {
                reached.insert(path.back()->child);
            }
        }
    }
    EXPECT_EQ(reached.size(), kHeaderTableCount);
    for (std::size_t table = 0; table < kHeaderTableCount; ++table) {
        const std::vector<const ScpiNode*> nodes = entries(table);
        EXPECT_FALSE(nodes.empty()) << table;
        EXPECT_EQ(HeaderTableEntries(table), nodes.size()) << table;
        for (const ScpiNode* node : nodes) {
            const std::string keyword = node->keyword;
            EXPECT_LE(bare(node->keyword).size(), CScpiParser::kKeywordLimit) << keyword;
            EXPECT_EQ(node->reserved, 0) << keyword;
            EXPECT_EQ((node->follow & kTokenColonKeyword) != 0, node->child != 0) << keyword;
            EXPECT_LT(node->child, kHeaderTableCount) << keyword;
            EXPECT_EQ((node->follow & kTokenWhiteSpace) != 0, node->paramType != kNoParamType) << keyword;
            EXPECT_EQ(node->idParam != -1, node->paramType != kNoParamType) << keyword;
            if (node->id != -1) {
                EXPECT_NE(node->follow & (kTokenQuery | kTokenTerminators), 0) << keyword;
            }
        }
    }
}

TEST(HeaderTables, NameTheSameSubtreeForDataAndTrace) {
    const std::vector<const ScpiNode*> root = entries(kMainRootTable);
    const auto named = [&](const char* keyword) {
        return *std::find_if(root.begin(), root.end(), [&](const ScpiNode* n) { return bare(n->keyword) == keyword; });
    };
    const ScpiNode* trace = named("TRACe");
    const ScpiNode* data = named("DATA");
    EXPECT_EQ(data->child, trace->child);
    EXPECT_EQ(data->id, trace->id);
    EXPECT_EQ(data->idParam, trace->idParam);
    EXPECT_EQ(data->follow, trace->follow);
    EXPECT_EQ(data->paramType, trace->paramType);
}

// Each status register owns EVENt, CONDition and the three masks, with ids
// that count up from the register's own id.
TEST(HeaderTables, FollowTheStatusRegisterRule) {
    int registers = 0;
    for (const Path& path : pathsOf(kMainRootTable)) {
        const ScpiNode& reg = *path.back();
        if (bare(path.front()->keyword) != "STATus" || reg.child == 0 || bare(reg.keyword) == "QUEue" ||
            path.size() == 1) {
            continue;
        }
        const std::vector<const ScpiNode*> parts = entries(reg.child);
        ASSERT_GE(parts.size(), 5u);
        const char* names[] = {"EVENt", "CONDition", "ENABle", "PTRansition", "NTRansition"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_STREQ(parts[i]->keyword, names[i]);
            EXPECT_EQ(parts[i]->id, reg.id + i);
            EXPECT_EQ(parts[i]->idParam, i >= 2 ? reg.id + i : -1);
        }
        ++registers;
    }
    EXPECT_EQ(registers, 5);
}

// The descriptors a path reaches, through every "next" link.
std::set<std::uint8_t> reachableTypes() {
    std::set<std::uint8_t> types;
    for (std::size_t root : {kCommonCommandTable, kMainRootTable, kServiceRootTable}) {
        for (const Path& path : pathsOf(root)) {
            for (std::uint8_t type = path.back()->paramType; type != kNoParamType && types.insert(type).second;
                 type = romdata::kScpiParamTypes[type].next) {
            }
        }
    }
    return types;
}

TEST(ParameterTypes, ReachedByAPathAreWellFormed) {
    for (std::uint8_t type : reachableTypes()) {
        const ScpiParamDescriptor& descriptor = romdata::kScpiParamTypes[type];
        EXPECT_NE(descriptor.acceptMask, 0u) << int{type};
        EXPECT_LT(descriptor.enumTable, kEnumTableCount) << int{type};
        EXPECT_LT(descriptor.unitTable, kUnitTableCount) << int{type};
        EXPECT_TRUE(descriptor.next == kNoParamType || descriptor.next < kParamTypeCount) << int{type};
        if (descriptor.unitTable != 0) {
            EXPECT_NE(descriptor.acceptMask & kTokenDecimalNumbers, 0u) << int{type};
        }
    }
}

// Looks `name` up in one table the way the parser looks up a token.
const void* lookUp(const std::string& name, std::uint16_t table, LookupKind kind, std::int16_t& answer) {
    ParserHarness harness;
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\n');
    harness.parser.StartInput(text.data(), static_cast<std::uint16_t>(text.size()));
    std::uint8_t newToken = 1;
    std::uint32_t kind32 = 0;
    harness.parser.NextToken(newToken, kind32);
    const void* entry = nullptr;
    answer = harness.parser.LookupKeyword(table, entry, kind, harness.parser.TokenText().size());
    return entry;
}

bool spells(const std::string& text, const char* name) {
    return upper(bare(name)) == upper(text) || upper(shortForm(name)) == upper(text);
}

TEST(Enumerations, FindEveryEntryByItsLongAndShortForm) {
    for (std::uint16_t table = 0; table < kEnumTableCount; ++table) {
        const ScpiEnumEntry* first = romdata::kScpiEnumerations[table];
        std::int16_t answer = 0;
        if (first->name[0] == '\0') {
            lookUp("ANY", table, LookupKind::Enumeration, answer);
            EXPECT_EQ(answer, kLookupEmpty) << table;
            continue;
        }
        for (const ScpiEnumEntry* entry = first; entry->name[0] != '\0'; ++entry) {
            EXPECT_LE(std::strlen(entry->name), CScpiParser::kKeywordLimit);
            for (const std::string& text : {bare(entry->name), shortForm(entry->name), lower(bare(entry->name))}) {
                const auto* found = static_cast<const ScpiEnumEntry*>(lookUp(text, table, LookupKind::Enumeration,
                                                                              answer));
                ASSERT_EQ(answer, kLookupFound) << table << " " << text;
                // An earlier entry spelled the same wins.
                EXPECT_TRUE(found == entry || (found < entry && spells(text, found->name))) << table << " " << text;
            }
        }
    }
}

TEST(Units, FindEverySuffixInFullOnly) {
    for (std::uint16_t table = 1; table < kUnitTableCount; ++table) {
        for (const ScpiUnitEntry* entry = romdata::kScpiUnitTables[table]; entry->name[0] != '\0'; ++entry) {
            std::int16_t answer = 0;
            const auto* found =
                static_cast<const ScpiUnitEntry*>(lookUp(entry->name, table, LookupKind::Unit, answer));
            EXPECT_EQ(answer, kLookupFound) << entry->name;
            EXPECT_EQ(found, entry) << entry->name;
            const std::string cut(entry->name, std::strlen(entry->name) - 1);
            if (!cut.empty()) {
                lookUp(cut, table, LookupKind::Unit, answer);
                EXPECT_EQ(answer, kLookupNotFound) << cut;
            }
        }
    }
}

TEST(ErrorTables, HoldWellFormedRowsThatFitTheirSizes) {
    for (const char* row : romdata::kScpiErrorTable) {
        const std::string text(row);
        EXPECT_LT(text.size(), kScpiErrorRowSize) << text;
        const auto comma = text.find(',');
        ASSERT_NE(comma, std::string::npos) << text;
        EXPECT_EQ(std::to_string(std::stoi(text.substr(0, comma))), text.substr(0, comma)) << text;
        EXPECT_EQ(text[comma + 1], '"') << text;
        EXPECT_EQ(text.back(), '"') << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '"'), 2) << text;
    }
    EXPECT_STREQ(romdata::kUserTextTable[0], "");
    for (const char* text : romdata::kUserTextTable) {
        EXPECT_LT(std::strlen(text), romdata::kUserTextBytes) << text;
        EXPECT_EQ(std::strchr(text, '"'), nullptr) << text;
    }
}

}  // namespace
}  // namespace remote::testing
