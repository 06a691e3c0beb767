/*
 * Fixes the order in which the framework comes up and goes down, as two constant tables of steps
 * that System walks from front to back. A step is a plain function: either a kernel method linked
 * directly, or an instance of a small template that finds its target only when the step runs. This
 * late lookup lets the tables be constant although the upper modules, the display driver's table
 * and the event-loop descriptor are handed over at run time. They must be in place before System -
 * Startup reaches their steps.
 */
#include "kernel/startup/startup_list.h"

#include "kernel/core/agency.h"
#include "kernel/machines/automaton.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/module_registry.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/sequences/stored_sequence.h"
#include "kernel/core/translator.h"

namespace kernel {
namespace {

// These numbers are the keys under which callRegistered finds a module, so each must equal the
// number the module is registered with. The compiler cannot check this. kColour, for example, is
// the 60 that bsw_process.cpp also uses in kColourChangeSet.
constexpr std::uint8_t kParameter = 1;
constexpr std::uint8_t kFont = 8;
constexpr std::uint8_t kTextview = 9;
constexpr std::uint8_t kImage = 10;
constexpr std::uint8_t kUnit = 11;
constexpr std::uint8_t kText = 12;
constexpr std::uint8_t kField = 13;
constexpr std::uint8_t kGraphic = 14;
constexpr std::uint8_t kWindow = 15;
constexpr std::uint8_t kSheet = 16;
constexpr std::uint8_t kBar = 17;
constexpr std::uint8_t kGrouping = 19;
constexpr std::uint8_t kSoftkey = 21;
constexpr std::uint8_t kEditor = 23;
constexpr std::uint8_t kCharacter = 25;
constexpr std::uint8_t kMenu = 29;
constexpr std::uint8_t kBitmap = 31;
constexpr std::uint8_t kNumview = 33;
constexpr std::uint8_t kNotice = 37;
constexpr std::uint8_t kTypograph = 41;
constexpr std::uint8_t kProtection = 53;
constexpr std::uint8_t kColour = 60;
constexpr std::uint8_t kUserbase = 66;
constexpr std::uint8_t kPrcsim = 76;
constexpr std::uint8_t kExtension = 129;

// A slot of a module above the kernel, which the kernel does not link: the
// step calls whatever the registry holds when it runs.
template <std::uint8_t Module, std::uint8_t Slot>
Result registeredSlot(Instance instance, Argument argument) {
    // Module and slot are template parameters because a step stores a bare function pointer, which
    // has no room for data: registeredSlot<kColour, 1> is a function of its own that calls {60,
    // 1}.
    return callRegistered({Module, Slot}, instance, argument);
}

// A slot of the display driver, which the graphics layer hands over; a
// missing driver answers 1313 as an unregistered module does.
template <std::uint8_t Slot>
Result displayDriverSlot(Instance instance, Argument argument) {
    // Asked for at every call and not kept, so the table may be handed over at any time before
    // step 13, the first that needs it.
    const DriverTable* driver = system_displayDriver();
    return driver != nullptr ? (*driver)[Slot](instance, argument) : translator_error(instance, argument);
}

// The receiver's event-loop module is called through its descriptor, not
// through the registry.
const ModuleDescriptor* eventLoopModule = nullptr;

template <std::uint8_t Slot>
Result eventLoopSlot(Instance instance, Argument argument) {
    // Without a descriptor the step answers an error code instead of reading through a null
    // pointer.
    if (eventLoopModule == nullptr) return TranslatorCode::noOperation;
    return eventLoopModule->slots[Slot](instance, argument);
}

}  // namespace

// Only the pointer is kept, so the descriptor must stay alive as long as steps 32 and 36 can run.
void system_useEventLoopModule(const ModuleDescriptor* module) { eventLoopModule = module; }

// System runs the steps in array order and reads only the method, so the numbers in front must be
// kept right by hand, together with kStartupSteps. A slot number has no fixed meaning across
// modules: slot 1 is the install step of text but the testRam step of parameter, and userbase has
// testRam in slot 2. Not every module has a second step; sheet, window and menu, for example, are
// only initialised.
const std::array<ListStep, kStartupSteps> StartupList{{
    {1, "ram_init", ram_init},
    {2, "translator_init", translator_init},
    {3, "editor_init", registeredSlot<kEditor, 0>},
    {4, "text_init", registeredSlot<kText, 0>},
    {5, "parameter_init", registeredSlot<kParameter, 0>},
    {6, "protection_init", registeredSlot<kProtection, 0>},
    {7, "unit_init", registeredSlot<kUnit, 0>},
    {8, "userbase_init", registeredSlot<kUserbase, 0>},
    {9, "prcsim_init", registeredSlot<kPrcsim, 0>},
    {10, "code_init", code_init},
    {11, "automat_init", automat_init},
    {12, "character_init", registeredSlot<kCharacter, 0>},
    {13, "dispvga4_initDriver", displayDriverSlot<0>},
    {14, "bitmap_init", registeredSlot<kBitmap, 0>},
    {15, "colour_init", registeredSlot<kColour, 0>},
    {16, "sheet_init", registeredSlot<kSheet, 0>},
    {17, "window_init", registeredSlot<kWindow, 0>},
    {18, "graphic_init", registeredSlot<kGraphic, 0>},
    {19, "image_init", registeredSlot<kImage, 0>},
    {20, "typograph_init", registeredSlot<kTypograph, 0>},
    {21, "font_init", registeredSlot<kFont, 0>},
    {22, "textview_init", registeredSlot<kTextview, 0>},
    {23, "numview_init", registeredSlot<kNumview, 0>},
    {24, "returns_init", returns_init},
    {25, "notice_init", registeredSlot<kNotice, 0>},
    {26, "grouping_init", registeredSlot<kGrouping, 0>},
    {27, "softkey_init", registeredSlot<kSoftkey, 0>},
    {28, "menu_init", registeredSlot<kMenu, 0>},
    {29, "field_init", registeredSlot<kField, 0>},
    {30, "bar_init", registeredSlot<kBar, 0>},
    {31, "extension_init", registeredSlot<kExtension, 0>},
    {32, "enterusb_init", eventLoopSlot<0>},
    {33, "dispvga4_installDriver", displayDriverSlot<13>},
    {34, "code_install", code_install},
    {35, "translator_install", translator_install},
    {36, "enterusb_install", eventLoopSlot<1>},
    {37, "ram_install", ram_install},
    {38, "agency_install", agency_install},
    {39, "protection_install", registeredSlot<kProtection, 1>},
    {40, "text_install", registeredSlot<kText, 1>},
    {41, "unit_install", registeredSlot<kUnit, 1>},
    {42, "userbase_install", registeredSlot<kUserbase, 1>},
    {43, "nonvolatile_installDriver", nonvolatile_installDriver},
    {44, "parameter_testRam", registeredSlot<kParameter, 1>},
    {45, "parameter_reload", registeredSlot<kParameter, 2>},
    {46, "userbase_testRam", registeredSlot<kUserbase, 2>},
    {47, "userbase_reload", registeredSlot<kUserbase, 3>},
    {48, "nonvolatile_outctlDriver", nonvolatile_outctlDriver},
    {49, "prcsim_install", registeredSlot<kPrcsim, 1>},
    {50, "automat_install", automat_install},
    {51, "character_install", registeredSlot<kCharacter, 1>},
    {52, "colour_install", registeredSlot<kColour, 1>},
    {53, "font_install", registeredSlot<kFont, 1>},
    {54, "image_install", registeredSlot<kImage, 1>},
    {55, "numview_install", registeredSlot<kNumview, 1>},
    {56, "numview_loadString", registeredSlot<kNumview, 11>},
    {57, "textview_install", registeredSlot<kTextview, 1>},
    {58, "typograph_loadDefaults", registeredSlot<kTypograph, 6>},
    {59, "editor_install", registeredSlot<kEditor, 1>},
    {60, "extension_install", registeredSlot<kExtension, 1>},
    {61, "returns_install", returns_install},
    {62, "softkey_install", registeredSlot<kSoftkey, 1>},
}};

// Not a mirror of StartupList: steps 4 and 6 remove the front-panel driver and the Dispatcher,
// which that list does not install, and many installed modules have no step here. The front-panel
// driver goes before the Dispatcher, so that it no longer posts entries when the associations are
// removed.
const std::array<ListStep, kShutdownSteps> ShutdownList{{
    {1, "colour_remove", registeredSlot<kColour, 2>},
    {2, "character_remove", registeredSlot<kCharacter, 2>},
    {3, "automat_remove", automat_remove},
    {4, "frontpanel_removeDriver", frontpanel_removeDriver},
    {5, "code_remove", code_remove},
    {6, "dispatcher_remove", dispatcher_remove},
    {7, "ram_remove", ram_remove},
    {8, "translator_remove", translator_remove},
    {9, "dispvga4_removeDriver", displayDriverSlot<14>},
    {10, "nonvolatile_removeDriver", nonvolatile_removeDriver},
}};

}  // namespace kernel
