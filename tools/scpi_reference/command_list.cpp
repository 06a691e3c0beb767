/*
 * Turns the firmware's header tables into a flat list of commands. A recursive walk keeps the
 * nodes from the root table down to the current one as a path, and each node that carries an id
 * becomes a Command: the path gives its notations, the node's follow bits its forms, and the chain
 * of parameter types its texts and samples. The main walk also records the tables it enters, which
 * the service walk then leaves out.
 */
#include "tools/scpi_reference/command_list.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "data/scpi/scpi_enumerations.h"
#include "data/scpi/scpi_header_tables.h"
#include "data/scpi/scpi_parameter_types.h"
#include "data/scpi/scpi_units.h"

namespace scpi_reference {

namespace {

using remote::ScpiNode;

// An enumeration whose keywords are handed on as a name (a file, a
// trace, a test point's module).
constexpr std::uint8_t kNameEnumeration = 9;

bool isEnd(const ScpiNode& node) { return node.keyword[0] == '\0'; }
bool isPlaceHolder(const ScpiNode& node) { return node.keyword[0] == '*'; }
bool isOptional(const ScpiNode& node) { return node.keyword[0] == '['; }

// An optional keyword is stored in brackets, which are cut off: [SENSe] gives SENSe.
std::string nameOf(const ScpiNode& node) {
    std::string_view keyword = node.keyword;
    if (isOptional(node)) keyword = keyword.substr(1, keyword.size() - 2);
    return std::string(keyword);
}

// The capitals (and digits) before the first lower-case letter.
std::string shortForm(const std::string& name) {
    // FREQuency gives FREQ; a name with no lower-case letter is kept whole.
    const auto lower = std::find_if(name.begin(), name.end(), [](char c) { return std::islower(c) != 0; });
    return std::string(name.begin(), lower);
}

std::string keywordList(const remote::ScpiEnumEntry* entries) {
    std::string list;
    for (const remote::ScpiEnumEntry* entry = entries; entry->name[0] != '\0'; ++entry) {
        list += (list.empty() ? "" : ", ") + std::string(entry->name);
    }
    return list;
}

// The table's first entry is taken as the unit of a number sent without a suffix, so the order of
// the entries matters.
std::string unitText(std::uint8_t table) {
    const remote::ScpiUnitEntry* units = romdata::kScpiUnitTables[table];
    std::string suffixes;
    for (const remote::ScpiUnitEntry* unit = units; unit->name[0] != '\0'; ++unit) {
        suffixes += (suffixes.empty() ? "" : ", ") + std::string(unit->name);
    }
    return " (suffixes " + suffixes + "; " + units[0].name + " without one)";
}

std::string numberText(const remote::ScpiParamDescriptor& type) {
    // The masked bits equal kTokenPositiveInteger only when no other decimal form is accepted; a
    // type that takes another one as well is a plain number.
    const std::uint32_t numbers = type.acceptMask & remote::kTokenDecimalNumbers;
    std::string text = numbers == remote::kTokenPositiveInteger ? "whole number" : "number";
    if (type.unitTable != 0) text += unitText(type.unitTable);
    return text;
}

std::string basedText(std::uint32_t mask) {
    std::string text;
    for (const auto& [bit, name] : {std::pair{remote::kTokenHexadecimal, "#H"}, std::pair{remote::kTokenBinary, "#B"},
                                    std::pair{remote::kTokenOctal, "#Q"}}) {
        if ((mask & bit) != 0) text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text + " number";
}

// What one parameter of the type may be, the alternatives joined by "or".
std::string parameterText(std::uint8_t typeIndex) {
    const remote::ScpiParamDescriptor& type = romdata::kScpiParamTypes[typeIndex];
    std::vector<std::string> kinds;
    if ((type.acceptMask & remote::kTokenKeyword) != 0) {
        const std::string keywords = keywordList(romdata::kScpiEnumerations[type.enumTable]);
        kinds.push_back(type.enumTable == kNameEnumeration || keywords.empty() ? "name" : keywords);
    }
    if ((type.acceptMask & remote::kTokenDecimalNumbers) != 0) kinds.push_back(numberText(type));
    if ((type.acceptMask & remote::kTokenBasedNumbers) != 0) kinds.push_back(basedText(type.acceptMask));
    if ((type.acceptMask & remote::kTokenString) != 0) kinds.push_back("string");
    if ((type.acceptMask & remote::kTokenExpression) != 0) kinds.push_back("expression such as (@1,3)");
    if ((type.acceptMask & remote::kTokenDefiniteBlock) != 0) kinds.push_back("block #n...");
    if ((type.acceptMask & remote::kTokenIndefiniteBlock) != 0) kinds.push_back("block #0...");
    std::string text;
    for (const std::string& kind : kinds) text += (text.empty() ? "" : " or ") + kind;
    return text;
}

// A value of the type that the parser takes, for trying a form on the
// firmware: a number before the other kinds, as the limit keywords are
// offered to every number; a keyword that is no limit before a limit.
std::string sampleOf(std::uint8_t typeIndex) {
    const remote::ScpiParamDescriptor& type = romdata::kScpiParamTypes[typeIndex];
    if ((type.acceptMask & remote::kTokenPositiveInteger) != 0) return "1";
    if ((type.acceptMask & remote::kTokenString) != 0) return "'x'";
    if ((type.acceptMask & remote::kTokenExpression) != 0) return "(@1)";
    if ((type.acceptMask & remote::kTokenKeyword) != 0) {
        std::string limit;
        for (const remote::ScpiEnumEntry* entry = romdata::kScpiEnumerations[type.enumTable]; entry->name[0] != '\0';
             ++entry) {
            const std::string keyword = shortForm(entry->name);
            const bool isLimit = keyword == "MIN" || keyword == "MAX" || keyword == "UP" || keyword == "DOWN";
            if (!isLimit) return keyword;
            if (limit.empty()) limit = keyword;
        }
        return limit.empty() ? "X" : limit;
    }
    if ((type.acceptMask & remote::kTokenBasedNumbers) != 0) return "#H1";
    if ((type.acceptMask & remote::kTokenDecimalNumbers) != 0) return "1.5";
    // A definite block: one length digit, the length 1, then the single byte x.
    return "#11x";
}

void describeParameters(std::uint8_t first, Command& command) {
    std::vector<std::uint8_t> seen;
    // Follows the next links up to kNoParamType. A chain may loop back, and the first type met
    // twice ends it: 3, 5, 3 gives two parameters and sets parametersRepeat. Without that check
    // the loop would not end.
    for (std::uint8_t type = first; type != remote::kNoParamType;
         type = romdata::kScpiParamTypes[type].next) {
        if (std::find(seen.begin(), seen.end(), type) != seen.end()) {
            command.parametersRepeat = true;
            return;
        }
        seen.push_back(type);
        command.parameters.push_back(parameterText(type));
        command.samples.push_back(sampleOf(type));
    }
}

// State of one walk. path and tablesOnPath grow and shrink with the recursion, while entered and
// commands only grow.
struct Walk {
    std::vector<const ScpiNode*> path;
    std::vector<std::uint8_t> tablesOnPath;
    std::set<std::uint8_t> skipped;   // tables not to enter
    std::set<std::uint8_t> entered;
    std::vector<Command> commands;
};

// The colon beside an optional keyword goes inside its brackets. For [SENSe], FREQuency, [CW] the
// root gives [SENSe:], the next name gets no colon of its own, and the last adds [:CW], so the
// header is [SENSe:]FREQuency[:CW].
std::string headerOf(const std::vector<const ScpiNode*>& path) {
    std::string header;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const ScpiNode& node = *path[i];
        std::string name = nameOf(node);
        if ((node.follow & remote::kFollowNumericSuffix) != 0) name += "<n>";
        const bool afterOptionalRoot = i == 1 && isOptional(*path[0]);
        if (i == 0) {
            header = isOptional(node) ? "[" + name + ":]" : name;
        } else if (isOptional(node)) {
            header += "[:" + name + "]";
        } else {
            header += (afterOptionalRoot ? "" : ":") + name;
        }
    }
    return header;
}

// The same path gives FREQ here: optional keywords drop out, and no numeric suffix is added.
std::string typedFormOf(const std::vector<const ScpiNode*>& path) {
    std::string typed;
    for (const ScpiNode* node : path) {
        if (isOptional(*node)) continue;
        typed += (typed.empty() ? "" : ":") + shortForm(nameOf(*node));
    }
    return typed;
}

Command commandOf(const std::vector<const ScpiNode*>& path, bool common) {
    const ScpiNode& node = *path.back();
    Command command;
    command.header = (common ? "*" : "") + headerOf(path);
    command.typedForm = (common ? "*" : "") + typedFormOf(path);
    command.subsystem = common ? "Common commands" : nameOf(*path.front());
    // idParam stands for the run with parameters and id for the run without, negative where there
    // is none. A query with a negative id is therefore offered but does not answer bare.
    command.setting = node.idParam >= 0 && (node.follow & remote::kTokenWhiteSpace) != 0;
    command.query = (node.follow & remote::kTokenQuery) != 0;
    command.event = node.id >= 0 && (node.follow & remote::kTokenTerminators) != 0;
    command.answersBare = command.query && node.id >= 0;
    // Parameters are described for any node that admits white space, so a query that takes
    // parameters but has no setting gets samples too.
    if (node.paramType != remote::kNoParamType && (node.follow & remote::kTokenWhiteSpace) != 0) {
        describeParameters(node.paramType, command);
    }
    return command;
}

// Adds commands in tree order, a node before its children. Apart from the skipped tables, only one
// already on the current path is refused, which stops endless recursion; a table reached from two
// separate branches is walked twice, as its headers differ.
void walk(std::uint8_t table, bool common, Walk& state) {
    state.entered.insert(table);
    state.tablesOnPath.push_back(table);
    for (const ScpiNode* node = romdata::kScpiHeaderTables[table]; !isEnd(*node); ++node) {
        if (isPlaceHolder(*node)) continue;
        state.path.push_back(node);
        if (node->id >= 0 || node->idParam >= 0) state.commands.push_back(commandOf(state.path, common));
        const bool enter = node->child != 0 && !state.skipped.contains(node->child) &&
                           std::find(state.tablesOnPath.begin(), state.tablesOnPath.end(), node->child) ==
                               state.tablesOnPath.end();
        if (enter) walk(node->child, common, state);
        state.path.pop_back();
    }
    state.tablesOnPath.pop_back();
}

Walk mainWalk() {
    Walk state;
    // Keeps the service tables out even where the main tree links to the service root.
    state.skipped.insert(remote::kServiceRootTable);
    walk(remote::kCommonCommandTable, true, state);
    walk(remote::kMainRootTable, false, state);
    return state;
}

}  // namespace

std::vector<Command> MainCommands() { return mainWalk().commands; }

std::vector<Command> ServiceCommands() {
    Walk state;
    // Every table the main walk entered is left out, so shared subtrees are not listed again. The
    // service root is not among them, as the main walk skips it.
    state.skipped = mainWalk().entered;
    walk(remote::kServiceRootTable, false, state);
    return state.commands;
}

}  // namespace scpi_reference
