// scpi_reference FIRMWARE [PAGE]: writes the page of every SCPI command
// (docs/scpi-commands.md) to PAGE, or to standard output: the headers of
// the command tree this program is built with, and what the firmware
// program FIRMWARE, started on a fresh memory, answers to their queries.

#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <string>

#include "tools/scpi_reference/command_list.h"
#include "tools/scpi_reference/firmware_answers.h"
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
scpi_reference::Reading readingOf(const Command& command, scpi_reference::FirmwareAnswers& firmware) {
    scpi_reference::Reading reading;
    const std::string query = command.typedForm + "?";
    if (const auto moving = kMovingAnswers.find(command.typedForm); moving != kMovingAnswers.end()) {
        reading.note = moving->second;
    } else if (command.answersBare) {
        const Answer bare = firmware.Ask(query);
        if (!bare.refused) reading.atStart = joined(bare);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: scpi_reference FIRMWARE [PAGE]\n");
        return 2;
    }
    try {
        const std::vector<Command> commands = scpi_reference::MainCommands();
        scpi_reference::Readings readings;
        {
            scpi_reference::FirmwareAnswers firmware(argv[1]);
            for (const Command& command : commands) readings[command.typedForm] = readingOf(command, firmware);
        }
        const std::string page = scpi_reference::ReferencePage(commands, scpi_reference::ServiceCommands(), readings);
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
