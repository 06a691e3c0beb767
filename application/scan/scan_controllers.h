#pragma once
// The scan controllers the receiver application creates and owns: the
// fixed-frequency, frequency, memory and digital scans on the common
// controller, and the list and fast-level runs.

#include "application/scan/digital_scan.h"
#include "application/scan/fixed_frequency_scan.h"
#include "application/scan/frequency_scan.h"
#include "application/scan/list_scan.h"
#include "application/scan/memory_scan.h"
#include "application/scan/scan_states.h"
