/*
 * Rewrites the parameter texts of a few commands whose types say too little. ApplyParameterNotes
 * takes the first keyword off the command's typed form, looks the rest up in a static table, and
 * has the matching entry build new texts, mostly out of the old ones. The texts of the command's
 * types must therefore already be in the command, and it should pass through here once: a second
 * pass would put the wording of UDP:TAG in front of itself again.
 */
#include "tools/scpi_reference/parameter_notes.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>

#include "data/scpi/function_name_table.h"

namespace scpi_reference {

namespace {

// The typed form without its first keyword: TRACe and its second name DATA
// take the same notes.
std::string underTheRoot(const std::string& typedForm) {
    // TRAC:UDP:TAG and DATA:UDP:TAG both become UDP:TAG. A form without a colon is compared whole.
    const std::size_t colon = typedForm.find(':');
    return colon == std::string::npos ? typedForm : typedForm.substr(colon + 1);
}

// A name of the function table as a client types it: short forms, without
// the optional keywords ("[SENSe]:VOLTage:AC" is VOLT:AC).
std::string typedName(std::string_view name) {
    std::string typed;
    // Behind the last colon find gives npos, which min turns into the name's length; start then
    // becomes size + 1 and ends the loop.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find(':', start), name.size());
        const std::string_view keyword = name.substr(start, end - start);
        if (!keyword.starts_with('[')) {
            // The short form ends at the first lower-case letter, so VOLTage gives VOLT and a
            // keyword all in capitals stays whole. The colon goes in only once something is
            // written, so a dropped leading [SENSe] leaves none at the front.
            const auto lower = std::find_if(keyword.begin(), keyword.end(), [](char c) { return std::islower(c) != 0; });
            typed += (typed.empty() ? "" : ":") + std::string(keyword.begin(), lower);
        }
        start = end + 1;
    }
    return typed;
}

// Every value and option a UDP trace destination can flag, in quotes.
std::string flagNames() {
    std::string names;
    for (const remote::FunctionName& name : romdata::kFunctionNameTable) {
        names += (names.empty() ? "\"" : ", \"") + typedName(name.name) + "\"";
    }
    return names;
}

// The keywords of a tree text that also offers a string ("A, B or string").
std::string keywordsOnly(const std::string& text) {
    // "A, B or string" becomes "A, B"; a text with another ending comes back unchanged.
    const std::string offered = " or string";
    return text.ends_with(offered) ? text.substr(0, text.size() - offered.size()) : text;
}

struct ParameterNote {
    std::vector<std::string> typedForms;  // under the root
    // Takes the command's present texts and returns the whole new list, which may have another
    // length. The notes read with at(), so a command with fewer texts than its note uses throws
    // std::out_of_range.
    std::function<std::vector<std::string>(const std::vector<std::string>& types)> parameters;
    // Replaces the command's own repeat flag, also when it is false.
    bool repeat;
};

const std::vector<ParameterNote>& notes() {
    static const std::vector<ParameterNote> all{
        {{"UDP:TAG", "UDP:TAG:OFF", "UDP:DEF:TAG", "UDP:DEF:TAG:OFF"},
         [](const std::vector<std::string>& types) {
             return std::vector<std::string>{"the destination's address: " + types.at(0),
                                             "its UDP port: " + types.at(1),
                                             "trace kinds: " + keywordsOnly(types.at(2))};
         },
         true},
        {{"UDP:FLAG", "UDP:FLAG:OFF", "UDP:DEF:FLAG", "UDP:DEF:FLAG:OFF"},
         [](const std::vector<std::string>& types) {
             return std::vector<std::string>{"the destination's address: " + types.at(0),
                                             "its UDP port: " + types.at(1),
                                             "values and options, each a string: " + flagNames()};
         },
         true},
        {{"UDP:DEL"},
         [](const std::vector<std::string>&) {
             // The given texts are not read, so the list has two entries whatever the command's
             // types offered.
             return std::vector<std::string>{"ALL, or the destination's address: string", "its UDP port: whole number"};
         },
         false},
        {{"TPO"},
         [](const std::vector<std::string>& types) {
             // Only an ALL at the very end is taken off: "A, B, ALL" becomes "A, B".
             const std::string everyModule = ", ALL";
             std::string modules = types.at(0);
             if (modules.ends_with(everyModule)) modules.resize(modules.size() - everyModule.size());
             return std::vector<std::string>{"one module: " + modules +
                                             " (ALL, which the parser offers, is refused with "
                                             "-141,\"Invalid character data\")"};
         },
         false},
        {{"EEPR"},
         [](const std::vector<std::string>& types) {
             return std::vector<std::string>{
                 "the module-bus device of the memory: " + types.at(0), "the address in it: " + types.at(1),
                 "the byte count, at most 8192: " + types.at(2),
                 "the bytes to write (the query takes the first three and answers the bytes as a block): " +
                     types.at(3)};
         },
         false},
    };
    return all;
}

}  // namespace

void ApplyParameterNotes(Command& command) {
    const std::string typed = underTheRoot(command.typedForm);
    for (const ParameterNote& note : notes()) {
        if (std::find(note.typedForms.begin(), note.typedForms.end(), typed) == note.typedForms.end()) continue;
        // The new list is complete before the assignment replaces the texts it was built from.
        command.parameters = note.parameters(command.parameters);
        command.parametersRepeat = note.repeat;
        return;
    }
}

}  // namespace scpi_reference
