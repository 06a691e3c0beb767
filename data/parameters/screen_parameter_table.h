#pragma once
// The ROM descriptor table of the 281 screen parameters, indexed by screen
// parameter number, with the RAM areas of their values, unit words and
// attribute bytes and the ROM default records of the interface variables.

#include <span>

#include "paramdb/screen_parameters/screen_parameter_descriptor.h"

namespace romdata {

// The table, built on first use from the receiver parameter table (rows 0
// to 192) and the interface rows (193 to 280).
std::span<const paramdb::ScreenParameterDescriptor, paramdb::kScreenParameterCount> screenParameterTable();

}  // namespace romdata
