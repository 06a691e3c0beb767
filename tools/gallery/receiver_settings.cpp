/*
 * Routes a parameter change by a lookup table: a parameter with an entry goes to its setter on the
 * device object, and one without an entry is written to the parameter store as a report. The
 * public functions wrap their work in a lambda and hand it to InReceiverLoop::run, so the device
 * and the store are touched from there and not directly by the caller. The lambdas that capture by
 * reference need run to return only once the work is done.
 */
#include "tools/gallery/receiver_settings.h"

#include <map>

#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "receiver/device/setters/store_flags.h"
#include "receiver/startup/in_receiver_loop.h"

namespace gallery {
namespace {

using Setter = void (*)(receiver::CDevice& device, std::int16_t value, std::uint16_t element);

// The settings the gallery's screens change through the receiver object.
const std::map<std::int16_t, Setter>& setters() {
    // Built on the first call and shared by later ones. The lambdas capture nothing, which lets
    // them convert to the plain function pointer Setter. An entry that leaves its last parameter
    // unnamed drops the element.
    static const std::map<std::int16_t, Setter> known{
        {PAR_DISPLAY_MODE, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetDisplayMode(v, nullptr); }},
        {PAR_SPARE_SWITCH_A, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetSpareSwitchA(v, nullptr); }},
        {PAR_ANTENNA_CORRECTION,
         [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetAntennaCorrection(v, nullptr); }},
        {PAR_HF_INPUT, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetHfInput(v, nullptr); }},
        {PAR_POWER_SOURCE, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetPowerSource(v, nullptr); }},
        {PAR_SERIAL_MODE, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetSerialMode(v, nullptr); }},
        {PAR_KEYBOARD_LOCK, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetKeyboardLock(v, nullptr); }},
        {PAR_BANDWIDTH_INDEX, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetBandwidthIndex(v, nullptr); }},
        {PAR_DEMODULATION, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetDemodulation(v, nullptr); }},
        {PAR_ATTENUATOR, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetAttenuator(v, nullptr); }},
        {PAR_AFC, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetAfc(v, nullptr); }},
        {PAR_DETECTOR, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetDetector(v, nullptr); }},
        {PAR_TONE_STATE, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetToneState(v, nullptr); }},
        {PAR_SQUELCH_STATE, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetSquelchState(v, nullptr); }},
        {PAR_DSCAN_DIFF_MODE, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetDscanDiffMode(v, nullptr); }},
        {PAR_DSCAN_RUN, [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetDscanRun(v, nullptr); }},
        {PAR_TEST_POINT_INDEX,
         [](receiver::CDevice& d, std::int16_t v, std::uint16_t) { d.SetTestPointIndex(v, nullptr); }},
        {PAR_EQUIPMENT_FLAGS,
         [](receiver::CDevice& d, std::int16_t v, std::uint16_t e) {
             // The setter takes the element signed, so an element above 32767 would arrive
             // negative.
             d.SetEquipmentFlags(v, static_cast<std::int16_t>(e), nullptr);
         }},
    };
    return known;
}

// Stored, saved and shown at once, as the receiver's reports are.
void report(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
    // The descriptor points at this function's own copy of the value, two bytes in the machine's
    // byte order, so the pointer holds only until report returns.
    paramdb::ValueDescriptor change{element, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value,
                                    receiver::kStoredSavedShown};
    paramdb::userbase_changeValue(parameter, kernel::argumentOf(&change));
}

}  // namespace

void setInReceiver(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
    receiver::InReceiverLoop::run([&] {
        const auto setter = setters().find(parameter);
        // PAR_AFC with value 1 and element 3 ends in SetAfc(1, nullptr), while a parameter not in
        // the table keeps its element and goes to report.
        if (setter == setters().end()) {
            report(parameter, element, value);
        } else {
            setter->second(receiver::TheDevice(), value, element);
        }
    });
}

void switchDisplay(bool on) {
    // The argument is inverted: on passes 0, off passes 1.
    receiver::InReceiverLoop::run([on] { receiver::TheDevice().SetDisplayEnable(on ? 0 : 1, nullptr); });
}

std::uint32_t tuneReceiver(std::uint32_t hertz) {
    std::uint32_t before = 0;
    receiver::InReceiverLoop::run([&] {
        // Read before the set, or the answer would be the new frequency; a caller can pass the
        // answer back in to restore the old tuning.
        before = receiver::TheDevice().GetFrequency();
        receiver::TheDevice().SetFrequency(hertz, nullptr);
    });
    return before;
}

}  // namespace gallery
