/*
 * Turns a tone number into one request to the front-panel driver, which is asked for a short or a
 * long beep. The driver state and the installed configuration live in two file-wide records that
 * the slots share. Init must come first, then Install, before Output or Outctl is accepted. A slot
 * first checks state, instance and argument in a helper that answers a code, and passes that code
 * to report with its own name. Output reads the tones that Install stored and Outctl may have
 * changed since.
 */
#include "kernel/drivers/beep_driver.h"

#include "kernel/core/agency.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/core/module_registry.h"

namespace kernel {

// Only tone 4 reaches a count of 3 here, so by default tones 0 to 3 give the short beep and tone 4
// the long one.
const BeepConfig kDefaultBeepConfig{
    1'193'180, {0x61, 0x42, 0x43}, 0, agency_setTime, agency_removeTime,
    {{{2000, 10, 0}, {3000, 10, 0}, {4000, 30, 1}, {5000, 10, 3}}},
};

namespace {

constexpr const char* kSource = "BEEP_TGT";
constexpr Instance kBeeper = 0;
constexpr std::uint16_t kLastTone = 4;
constexpr std::uint8_t kLongBeepCount = 3;

struct BeepDriver {
    std::int16_t initialised;  // 0 no, -1 yes
    std::int16_t initWord;
    Instance current;
};

// The configuration holds meaningful data only while installed is -1; Init and Remove clear the
// flag and leave the old data in place.
struct BeepState {
    std::int16_t installed;  // 0 no, -1 yes
    BeepConfig config;
};

BeepDriver driver{};
BeepState beeper{};

bool isInitialised() { return driver.initialised == -1; }
bool isInstalled() { return beeper.installed == -1; }
bool isBeeperRange(Instance instance) { return instance == kWholeModule || instance == kBeeper; }

// Stores an explicitly given instance and answers it; kCurrentInstance answers the one stored
// last. Init stores kWholeModule, so a call with kCurrentInstance is refused until some call has
// named instance 0.
Instance resolve(Instance instance) {
    if (instance != kCurrentInstance) driver.current = instance;
    return driver.current;
}

// The argument is checked for presence before the last line reads the tone through it. Tones 0 to
// 4 pass and 5 answers badTone, which keeps the table index in sendBeep within its four entries.
Result checkOutput(Instance instance, Argument argument) {
    if (!isInitialised()) return BeepCode::outputNotInitialised;
    if (argument == kNoArgument) return BeepCode::outputArgument;
    if (resolve(instance) != kBeeper) return BeepCode::outputInstance;
    if (!isInstalled()) return BeepCode::outputNotInstalled;
    return recordAt<const std::uint16_t>(argument) > kLastTone ? Result{BeepCode::badTone} : kDone;
}

// Tone 0 plays as tone 1; a tone of three or more counts is the long beep.
Result sendBeep(std::uint16_t tone) {
    // Tones 0 and 1 both take entry 0, and tone 4 takes entry 3.
    const BeepTone& settings = beeper.config.tones[tone == 0 ? 0 : tone - 1u];
    FrontpanelRequest request{settings.count >= kLongBeepCount ? FrontpanelRequestCode::longBeep
                                                               : FrontpanelRequestCode::beep,
                              kNoFrontpanelAnswer,
                              {}};
    const Result result = callDriver(frontpanelDriverTable, DriverOperation::inctl, 0, argumentOf(&request));
    // Any result that is not a failure becomes kDone, so callers of Output see one success value.
    return isFailure(result) ? result : kDone;
}

Result changeTone(Instance instance, Argument argument) {
    if (!isInitialised()) return BeepCode::outctlNotInitialised;
    // The whole module is refused before resolve runs, so that call does not change the stored
    // current instance.
    if (instance == kWholeModule || resolve(instance) != kBeeper) return BeepCode::outctlInstance;
    if (!isInstalled()) return BeepCode::outctlNotInstalled;
    // Without an argument just the four tones return to their defaults; the other installed
    // settings stay.
    if (argument == kNoArgument) {
        beeper.config.tones = kDefaultBeepConfig.tones;
        return kDone;
    }
    const BeepToneChange& change = recordAt<const BeepToneChange>(argument);
    // Tone 0 is refused here although Output accepts it, since the entry is found as tone minus 1.
    if (change.tone == 0 || change.tone > kLastTone) return BeepCode::badToneToChange;
    beeper.config.tones[change.tone - 1u] = change.settings;
    return kDone;
}

// Installing instance 0 twice answers alreadyInstalled, while a whole-module call on an installed
// beeper answers kDone and keeps the present configuration.
Result install(Instance instance, Argument argument) {
    if (!isInitialised()) return BeepCode::installNotInitialised;
    if (!isBeeperRange(instance)) return BeepCode::installInstance;
    if (instance == kBeeper && isInstalled()) return BeepCode::alreadyInstalled;
    if (!isInstalled()) {
        // The record is copied, so the caller's data need not outlive the call and later tone
        // changes do not touch it.
        beeper.config = argument == kNoArgument ? kDefaultBeepConfig : recordAt<const BeepConfig>(argument);
        beeper.installed = -1;
    }
    return kDone;
}

Result checkOutempty(Instance instance, Argument argument) {
    if (!isInitialised()) return BeepCode::outemptyNotInitialised;
    if (argument != kNoArgument) return BeepCode::outemptyArgument;
    if (!isBeeperRange(instance)) return BeepCode::outemptyInstance;
    if (instance == kBeeper && !isInstalled()) return BeepCode::outemptyNotInstalled;
    return kDone;
}

Result checkRemove(Instance instance, Argument argument) {
    if (!isInitialised()) return BeepCode::removeNotInitialised;
    if (argument != kNoArgument) return BeepCode::removeArgument;
    if (!isBeeperRange(instance)) return BeepCode::removeInstance;
    if (instance == kBeeper && !isInstalled()) return BeepCode::removeNotInstalled;
    return kDone;
}

// Accepts instance 0 alone, not the whole module. A tick has no work to do beyond these checks.
Result checkTick(Instance instance, Argument argument) {
    if (!isInitialised()) return BeepCode::tickNotInitialised;
    if (argument != kNoArgument) return BeepCode::tickArgument;
    if (instance != kBeeper) return BeepCode::tickInstance;
    return isInstalled() ? kDone : Result{BeepCode::tickNotInstalled};
}

}  // namespace

Result beep_initDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Beep - InitDriver"};
    // Cleared first and set last, so an Init that fails on its instance or argument leaves the
    // driver refusing the other operations.
    driver.initialised = 0;
    if (instance != kWholeModule) return report(BeepCode::initInstance, name, instance, argument);
    if (argument == kNoArgument) return report(BeepCode::initArgument, name, instance, argument);
    beeper.installed = 0;
    driver.initWord = recordAt<const std::int16_t>(argument);
    driver.current = kWholeModule;
    driver.initialised = -1;
    return kDone;
}

Result beep_installDriver(Instance instance, Argument argument) {
    return report(install(instance, argument), {kSource, "Beep - InstallDriver"}, instance, argument);
}

Result beep_outputDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Beep - OutputDriver"};
    if (const Result failure = checkOutput(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    return report(sendBeep(recordAt<const std::uint16_t>(argument)), name, instance, argument);
}

Result beep_outctlDriver(Instance instance, Argument argument) {
    return report(changeTone(instance, argument), {kSource, "Beep - OutctlDriver"}, instance, argument);
}

// Nothing is ever waiting to be played.
Result beep_outemptyDriver(Instance instance, Argument argument) {
    return report(checkOutempty(instance, argument), {kSource, "Beep - OutemptyDriver"}, instance, argument);
}

Result beep_removeDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Beep - RemoveDriver"};
    if (const Result failure = checkRemove(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // Must run before the flag is cleared: Outempty for instance 0 answers outemptyNotInstalled
    // once the beeper counts as removed.
    if (const Result failure = beep_outemptyDriver(kBeeper, kNoArgument); isFailure(failure)) {
        return report(failure, name, instance, argument);
    }
    beeper.installed = 0;
    return kDone;
}

Result beep_tickDriver(Instance instance, Argument argument) {
    return report(checkTick(instance, argument), {kSource, "Beep - TickDriver"}, instance, argument);
}

Result beep_error(Instance instance, Argument argument) {
    return report(BeepCode::noOperation, {kSource, "Beep - Error"}, instance, argument);
}

// The numbers are table slots, not DriverOperation values: output is operation 15, which
// DriverOperationIndex maps to slot 8.
const DriverTable beepDriverTable = methodSlots<kDriverSlots>(beep_error, {
    {0, beep_initDriver},
    {8, beep_outputDriver},
    {11, beep_outemptyDriver},
    {12, beep_outctlDriver},
    {13, beep_installDriver},
    {14, beep_removeDriver},
    {18, beep_tickDriver},
});

}  // namespace kernel
