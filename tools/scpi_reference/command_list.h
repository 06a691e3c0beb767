#pragma once
// The SCPI commands as the firmware's own command tree holds them: every
// header that runs something, in the order of the tree, with the forms it
// takes (a setting with parameters, a query, an event without parameters)
// and what each of its parameters may be, read from the parameter types,
// enumerations and unit tables the parser uses.

#include <cstdint>
#include <string>
#include <vector>

namespace scpi_reference {

struct Command {
    std::string header;      // in SCPI notation: [SENSe:]FREQuency[:CW], SVERsion<n>
    std::string subsystem;   // the root keyword, "Common commands" for the * commands
    bool setting = false;    // takes parameters
    bool query = false;      // takes a '?'
    bool event = false;      // runs without parameters and without '?'
    bool answersBare = false;  // its query runs without parameters
    std::vector<std::string> parameters;  // one text per parameter, in order
    bool parametersRepeat = false;          // the last one may follow again and again
    std::vector<std::string> samples;     // a value the parser takes for each parameter, as typed
    std::string typedForm;   // the header as a client types it, short forms, no optional keywords
};

// The commands of the main set and the common commands.
std::vector<Command> MainCommands();
// The commands the service set adds (the service set's STATus is the main
// set's and is not repeated).
std::vector<Command> ServiceCommands();

}  // namespace scpi_reference
