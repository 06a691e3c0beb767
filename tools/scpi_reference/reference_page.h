#pragma once
// The page of every SCPI command (docs/scpi-commands.md): a table per
// subsystem, each header with its forms, its parameters, its limits and
// what its query answers on a receiver that has just started from a fresh
// memory.

#include <map>
#include <string>
#include <vector>

#include "tools/scpi_reference/command_list.h"

namespace scpi_reference {

// What the firmware answered for one header (by its typed form).
struct Reading {
    std::string atStart;  // the bare query's answer, lines joined by " / "
    std::string lowest;   // the query with MINimum
    std::string highest;  // the query with MAXimum
    std::string note;     // in place of an answer that depends on the moment
};
using Readings = std::map<std::string, Reading>;

// A query whose answer comes in more than one line.
struct SeveralLines {
    std::string header;
    std::string asked;  // the query as it was asked
    std::string lines;  // how many lines came, and how they ended
};

std::string ReferencePage(const std::vector<Command>& main, const std::vector<Command>& service,
                          const Readings& readings, const std::vector<SeveralLines>& several);

}  // namespace scpi_reference
