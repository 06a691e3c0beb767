#include "kernel/startup_list.h"

#include "kernel/agency.h"
#include "kernel/automaton.h"
#include "kernel/dispatcher_loop.h"
#include "kernel/error_store.h"
#include "kernel/frontpanel_driver.h"
#include "kernel/memory_blocks.h"

namespace kernel {

const std::array<ListStep, kStartupSteps> StartupList{{
    {1, "ram_init", ram_init},
    {11, "automat_init", automat_init},
    {24, "returns_init", returns_init},
    {37, "ram_install", ram_install},
    {38, "agency_install", agency_install},
    {50, "automat_install", automat_install},
    {61, "returns_install", returns_install},
}};

const std::array<ListStep, kShutdownSteps> ShutdownList{{
    {3, "automat_remove", automat_remove},
    {4, "frontpanel_removeDriver", frontpanel_removeDriver},
    {6, "dispatcher_remove", dispatcher_remove},
    {7, "ram_remove", ram_remove},
}};

}  // namespace kernel
