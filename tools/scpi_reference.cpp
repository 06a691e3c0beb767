// scpi_reference FIRMWARE [PAGE]: writes the page of every SCPI command
// (docs/scpi-commands.md) to PAGE, or to standard output: the headers of
// the command tree this program is built with, each with the forms the
// firmware program FIRMWARE takes of those the tree offers, and what it
// answers to their queries, started on a fresh memory.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "tools/scpi_reference/command_list.h"
#include "tools/scpi_reference/firmware_answers.h"
#include "tools/scpi_reference/parameter_notes.h"
#include "tools/scpi_reference/reference_page.h"

namespace {

using scpi_reference::Answer;
using scpi_reference::Command;

// Queries whose answer depends on the build or on the moment of asking:
// described, not asked.
const std::map<std::string, std::string> kMovingAnswers{
    {"DIAG:INFO:SDAT", "the date of software n: for 1, the main firmware, its build date"},
    {"STAT:EXT", "new levels and offsets set bit 2 as the receiver measures"},
    {"STAT:EXT:EVEN", "new levels and offsets set bit 2 as the receiver measures"},
    {"STAT:EXT:COND", "new levels and offsets set bit 2 as the receiver measures"},
};

// The errors with which the firmware refuses a form the tree offers: the
// command has no setting for the data (numbers and keywords, strings,
// blocks, expressions), no answer for a query, with or without data, or
// no event.
const std::set<int> kRefusedSetting{-111, -148, -158, -168, -178};
const std::set<int> kRefusedQuery{-100, -111, -128, -148, -158, -168, -178};
const std::set<int> kRefusedEvent{-113};

// Follows a setting that is tried, so that its message is refused as a
// whole and changes nothing the message's end would apply.
const std::string kRefusedSettingAfter = ";:FREQ 5 GHZ";

bool refusedWith(const Answer& answer, const std::set<int>& codes) {
    return answer.refused && codes.contains(std::stoi(answer.error));
}

// The first `count` samples as parameters after the header.
std::string withSamples(const Command& command, std::size_t count) {
    std::string samples;
    for (std::size_t n = 0; n < count && n < command.samples.size(); ++n) {
        samples += (samples.empty() ? " " : ",") + command.samples[n];
    }
    return samples;
}

// How an answer of more than one line comes, or nothing for an answer of
// one line.
std::string linesOf(const Answer& answer) {
    const auto count = [](std::size_t n) { return std::to_string(n) + " lines"; };
    if (answer.lines.size() == 1) {
        const auto feeds = static_cast<std::size_t>(std::count(answer.lines[0].begin(), answer.lines[0].end(), '\n'));
        return feeds == 0 ? "" : count(feeds + 1) + " joined by a line feed (LF), CR LF after the last";
    }
    if (answer.lines.size() < 2) return "";
    if (answer.lines.back().empty()) {
        return count(answer.lines.size() - 1) + ", each ended by CR LF, then an empty line (CR LF alone)";
    }
    return count(answer.lines.size()) + ", each ended by CR LF";
}

void noteSeveralLines(const Command& command, const std::string& asked, const Answer& answer,
                      std::vector<scpi_reference::SeveralLines>& several) {
    const std::string lines = linesOf(answer);
    if (!answer.refused && !lines.empty()) several.push_back({command.header, asked, lines});
}

std::string joined(const Answer& answer) {
    std::string text;
    for (const std::string& line : answer.lines) text += (text.empty() ? "" : " / ") + line;
    return text;
}

bool offersLimits(const Command& command) {
    return command.setting && command.query && !command.parameters.empty() &&
           command.parameters.front().find("MINimum") != std::string::npos;
}

// Asks what a query answers, bare and with MINimum and MAXimum.
scpi_reference::Reading readingOf(const Command& command, scpi_reference::FirmwareAnswers& firmware,
                                  std::vector<scpi_reference::SeveralLines>& several) {
    scpi_reference::Reading reading;
    const std::string query = command.typedForm + "?";
    if (const auto moving = kMovingAnswers.find(command.typedForm); moving != kMovingAnswers.end()) {
        reading.note = moving->second;
    } else if (command.answersBare) {
        const Answer bare = firmware.Ask(query);
        if (!bare.refused) reading.atStart = joined(bare);
        noteSeveralLines(command, query, bare, several);
    }
    if (offersLimits(command)) {
        const Answer lowest = firmware.Ask(query + " MIN");
        const Answer highest = firmware.Ask(query + " MAX");
        if (!lowest.refused && !highest.refused) {
            reading.lowest = joined(lowest);
            reading.highest = joined(highest);
        }
    }
    return reading;
}

// Tries the setting and the query the tree offers, the query with
// parameters unless it answers bare, and keeps the forms the firmware
// takes; notes a query's answer of several lines. A query may take fewer
// parameters than its setting (ROUT:PATH? name): it is tried with all the
// samples, then with one fewer, down to the first.
void keepTakenForms(Command& command, scpi_reference::FirmwareAnswers& firmware,
                    std::vector<scpi_reference::SeveralLines>& several) {
    const std::size_t all = command.samples.size();
    if (command.setting) {
        command.setting = !refusedWith(firmware.Ask(command.typedForm + withSamples(command, all) + kRefusedSettingAfter),
                                       kRefusedSetting);
    }
    if (command.query && command.answersBare) {
        command.query = !refusedWith(firmware.Ask(command.typedForm + "?"), kRefusedQuery);
        return;
    }
    bool taken = false;
    for (std::size_t count = all; count > 0 && command.query && !taken; --count) {
        const std::string asked = command.typedForm + "?" + withSamples(command, count);
        const Answer answer = firmware.Ask(asked);
        taken = !refusedWith(answer, kRefusedQuery);
        if (taken) noteSeveralLines(command, asked, answer, several);
    }
    command.query = command.query && taken;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: scpi_reference FIRMWARE [PAGE]\n");
        return 2;
    }
    try {
        std::vector<Command> commands = scpi_reference::MainCommands();
        scpi_reference::Readings readings;
        std::vector<scpi_reference::SeveralLines> several;
        {
            scpi_reference::FirmwareAnswers firmware(argv[1]);
            for (const Command& command : commands) readings[command.typedForm] = readingOf(command, firmware, several);
            // Tried after every reading, as the events and the queries with
            // parameters act: the events last.
            for (Command& command : commands) keepTakenForms(command, firmware, several);
            for (Command& command : commands) {
                if (command.event) command.event = !refusedWith(firmware.Ask(command.typedForm), kRefusedEvent);
            }
        }
        std::vector<Command> service = scpi_reference::ServiceCommands();
        {
            // The service set's forms, tried in a session that opened it;
            // its events (RET back to the main set) last.
            scpi_reference::FirmwareAnswers firmware(argv[1]);
            firmware.OpenServiceSet();
            std::vector<scpi_reference::SeveralLines> none;
            for (Command& command : service) keepTakenForms(command, firmware, none);
            for (Command& command : service) {
                if (command.event) command.event = !refusedWith(firmware.Ask(command.typedForm), kRefusedEvent);
            }
        }
        for (std::vector<Command>* set : {&commands, &service}) {
            for (Command& command : *set) scpi_reference::ApplyParameterNotes(command);
        }
        const std::string page = scpi_reference::ReferencePage(commands, service, readings, several);
        if (argc == 3) {
            std::ofstream(argv[2], std::ios::binary) << page;
        } else {
            std::fputs(page.c_str(), stdout);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "scpi_reference: %s\n", failure.what());
        return 1;
    }
    return 0;
}
