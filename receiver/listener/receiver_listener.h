/*
 * Turns one list of operation signatures into the pure virtual members of CReceiverListener and
 * the do-nothing overrides of EmptyListener. A signature is therefore written once, and the
 * interface and its empty implementation follow each edit of the list together. Callers hold a
 * listener by base pointer, or name an operation by a member pointer, and virtual dispatch takes
 * the call to the override of the concrete listener. FirstArgumentOf reads a value's type back out
 * of the same signatures, so code that keeps such a value can take its type from here instead of
 * repeating it.
 */
#pragma once
// The receiver listener interface: the one interface over which every
// change of a receiver parameter and every measurement report travels
// between the parts of the receiver. It has one operation per settable
// parameter or device action, 202 in all, in a fixed slot order.
//
// Whoever wants a parameter changed calls the operation on the receiver
// object CDevice, which checks the value, stores it and calls the same
// operation on every other registered listener (the receiver application
// and the remote sessions). The last argument of almost every operation is
// the sender, the listener that caused the call (null, or the receiver
// object acting on its own behalf); a listener that receives an operation
// applies it to what it owns and never hands the same change back to the
// receiver object.
//
// Values pass by value in the coding of their parameter: 16-bit values,
// unsigned 32-bit values for the frequencies and frequency steps, signed
// 32-bit values for the others; a text as the address of its characters
// (the receiver reads the parameter's fixed text length from it); an
// element index as a signed 16-bit number. SetSelftest, SetTestStart and
// SetAntennaNames answer through the result address they are given,
// SetMenuLock returns the check's answer; no other operation returns
// anything.

#include <cstdint>

#include "receiver/status_record.h"
#include "receiver/runtime/generic.h"

namespace receiver {

// The rows below name this class only by pointer, for which a declaration without a body is
// enough. They are plain text until a macro is passed as X, which then receives the three parts of
// each row. The argument types sit in their own parentheses because the commas between them would
// otherwise split a row into more than three macro arguments. The slot numbers stand in block
// comments because continued lines are joined before comments are removed: a line comment on one
// row would swallow all the rows after it.
class CReceiverListener;

// The 202 operations in slot order: X(return type, name, (argument types)).
#define RECEIVER_LISTENER_OPERATIONS(X) \
    X(void, SetRemoteInterface, (std::int16_t, CReceiverListener*))  /* 0 */ \
    X(void, SetEquipmentFlags, (std::int16_t, std::int16_t, CReceiverListener*))  /* 1 */ \
    X(void, SetNoticeText, (const char*, CReceiverListener*))  /* 2 */ \
    X(void, SetModuleStatus, (std::int16_t, std::int16_t, CReceiverListener*))  /* 3 */ \
    X(void, SetDemodulation, (std::int16_t, CReceiverListener*))  /* 4 */ \
    X(void, SetGainControlMode, (std::int16_t, CReceiverListener*))  /* 5 */ \
    X(void, SetMgcLevel, (std::int16_t, CReceiverListener*))  /* 6 */ \
    X(void, SetBandwidthIndex, (std::int16_t, CReceiverListener*))  /* 7 */ \
    X(void, SetBandwidth, (std::int32_t, CReceiverListener*))  /* 8 */ \
    X(void, SetAfc, (std::int16_t, CReceiverListener*))  /* 9 */ \
    X(void, SetSquelchState, (std::int16_t, CReceiverListener*))  /* 10 */ \
    X(void, SetSquelchThreshold, (std::int16_t, CReceiverListener*))  /* 11 */ \
    X(void, SetAttenuator, (std::int16_t, CReceiverListener*))  /* 12 */ \
    X(void, SetAttenuatorActive, (std::int16_t, CReceiverListener*))  /* 13 */ \
    X(void, SetToneState, (std::int16_t, CReceiverListener*))  /* 14 */ \
    X(void, SetToneThreshold, (std::int16_t, CReceiverListener*))  /* 15 */ \
    X(void, SetLevel, (std::int16_t, CReceiverListener*))  /* 16 */ \
    X(void, SetFrequencyOffset, (std::int32_t, CReceiverListener*))  /* 17 */ \
    X(void, SetAudioVolume, (std::int16_t, CReceiverListener*))  /* 18 */ \
    X(void, SetSelftest, (std::int16_t, std::int16_t, CReceiverListener*, std::int16_t*))  /* 19 */ \
    X(void, SetDetector, (std::int16_t, CReceiverListener*))  /* 20 */ \
    X(void, SetSquelchOpen, (std::int16_t, CReceiverListener*))  /* 21 */ \
    X(void, SetOverload, (std::int16_t, CReceiverListener*))  /* 22 */ \
    X(void, SetFrequency, (std::uint32_t, CReceiverListener*))  /* 23 */ \
    X(void, SetTuningMode, (std::int16_t, CReceiverListener*))  /* 24 */ \
    X(void, SetMemoryStore, (std::int16_t, CReceiverListener*))  /* 25 */ \
    X(void, SetMemoryRecall, (std::int16_t, CReceiverListener*))  /* 26 */ \
    X(void, SetMemoryChannel, (std::int16_t, CReceiverListener*))  /* 27 */ \
    X(void, SetMemoryState, (std::int16_t, std::int16_t, CReceiverListener*))  /* 28 */ \
    X(void, SetMemoryFrequency, (std::uint32_t, std::int16_t, CReceiverListener*))  /* 29 */ \
    X(void, SetMemoryDemodulation, (std::int16_t, std::int16_t, CReceiverListener*))  /* 30 */ \
    X(void, SetMemoryBandwidth, (std::int32_t, std::int16_t, CReceiverListener*))  /* 31 */ \
    X(void, SetMemoryAttenuator, (std::int16_t, std::int16_t, CReceiverListener*))  /* 32 */ \
    X(void, SetMemoryAfc, (std::int16_t, std::int16_t, CReceiverListener*))  /* 33 */ \
    X(void, SetMemorySquelchThreshold, (std::int16_t, std::int16_t, CReceiverListener*))  /* 34 */ \
    X(void, SetMemorySquelchState, (std::int16_t, std::int16_t, CReceiverListener*))  /* 35 */ \
    X(void, SetMemoryAntenna, (std::int16_t, std::int16_t, CReceiverListener*))  /* 36 */ \
    X(void, SetDisplayMenu, (std::int16_t, CReceiverListener*))  /* 37 */ \
    X(void, SetDisplayInverse, (std::int16_t, CReceiverListener*))  /* 38 */ \
    X(void, SetDisplayMode, (std::int16_t, CReceiverListener*))  /* 39 */ \
    X(void, SetSpanIndex, (std::int16_t, CReceiverListener*))  /* 40 */ \
    X(void, SetSpan, (std::int32_t, CReceiverListener*))  /* 41 */ \
    X(void, SetIfpanRefLevel, (std::int16_t, CReceiverListener*))  /* 42 */ \
    X(void, SetIfpanRange, (std::int16_t, CReceiverListener*))  /* 43 */ \
    X(void, SetIfpanAverageType, (std::int16_t, CReceiverListener*))  /* 44 */ \
    X(void, SetIfpanMeasureTime, (std::int16_t, CReceiverListener*))  /* 45 */ \
    X(void, SetSuppressCommand, (std::int16_t, CReceiverListener*))  /* 46 */ \
    X(void, SetFscanStart, (std::uint32_t, CReceiverListener*))  /* 47 */ \
    X(void, SetFscanStop, (std::uint32_t, CReceiverListener*))  /* 48 */ \
    X(void, SetFscanStep, (std::uint32_t, CReceiverListener*))  /* 49 */ \
    X(void, SetFscanHoldTime, (std::int16_t, CReceiverListener*))  /* 50 */ \
    X(void, SetFscanDwell, (std::int16_t, std::uint8_t*, CReceiverListener*))  /* 51 */ \
    X(void, SetFscanCount, (std::int16_t, std::uint8_t*, CReceiverListener*))  /* 52 */ \
    X(void, SetSuppressIndex, (std::int16_t, CReceiverListener*))  /* 53 */ \
    X(void, SetSuppressStart, (std::uint32_t, std::int16_t, CReceiverListener*))  /* 54 */ \
    X(void, SetSuppressStop, (std::uint32_t, std::int16_t, CReceiverListener*))  /* 55 */ \
    X(void, SetMemoryCommand, (std::int16_t, CReceiverListener*))  /* 56 */ \
    X(void, SetSquelchControl, (std::int16_t, CReceiverListener*))  /* 57 */ \
    X(void, SetMscanHoldTime, (std::int16_t, CReceiverListener*))  /* 58 */ \
    X(void, SetMscanDwell, (std::int16_t, std::uint8_t*, CReceiverListener*))  /* 59 */ \
    X(void, SetMscanCount, (std::int16_t, std::uint8_t*, CReceiverListener*))  /* 60 */ \
    X(void, SetDscanStart, (std::uint32_t, CReceiverListener*))  /* 61 */ \
    X(void, SetDscanStop, (std::uint32_t, CReceiverListener*))  /* 62 */ \
    X(void, SetDscanCenter, (std::uint32_t, CReceiverListener*))  /* 63 */ \
    X(void, SetDscanSpan, (std::uint32_t, CReceiverListener*))  /* 64 */ \
    X(void, SetDscanTrace, (std::int16_t, std::int16_t, CReceiverListener*))  /* 65 */ \
    X(void, SetDscanMarkerColumn, (std::int16_t, CReceiverListener*))  /* 66 */ \
    X(void, SetDscanDisplayRange, (std::int16_t, CReceiverListener*))  /* 67 */ \
    X(void, SetDscanDiffMode, (std::int16_t, CReceiverListener*))  /* 68 */ \
    X(void, SetDscanRun, (std::int16_t, CReceiverListener*))  /* 69 */ \
    X(void, SetDscanResolutionAuto, (std::int16_t, CReceiverListener*))  /* 70 */ \
    X(void, SetDscanMarkerSearch, (std::int16_t, CReceiverListener*))  /* 71 */ \
    X(void, SetDscanKeyFunction, (std::int16_t, CReceiverListener*))  /* 72 */ \
    X(void, SetDscanRefLevel, (std::int16_t, CReceiverListener*))  /* 73 */ \
    X(void, SetDscanCount, (std::int16_t, std::uint8_t*, CReceiverListener*))  /* 74 */ \
    X(void, SetDscanAverageType, (std::int16_t, CReceiverListener*))  /* 75 */ \
    X(void, SetAntennaNames, (const char*, std::int16_t, CReceiverListener*, std::int16_t*))  /* 76 */ \
    X(void, SetAntennaNumber, (std::int16_t, CReceiverListener*))  /* 77 */ \
    X(void, SetRfMode, (std::int16_t, CReceiverListener*))  /* 78 */ \
    X(void, SetSpeaker, (std::int16_t, CReceiverListener*))  /* 79 */ \
    X(void, SetToneControl, (std::int16_t, CReceiverListener*))  /* 80 */ \
    X(void, SetAudioOffset, (std::int16_t, CReceiverListener*))  /* 81 */ \
    X(void, SetAudioBalance, (std::int16_t, CReceiverListener*))  /* 82 */ \
    X(void, SetSoftwareVersions, (const char*, std::int16_t, CReceiverListener*))  /* 83 */ \
    X(void, SetSerialNumber, (const char*, CReceiverListener*))  /* 84 */ \
    X(void, SetPasswordEntry, (std::int32_t, CReceiverListener*))  /* 85 */ \
    X(void, SetReset, (std::int16_t, CReceiverListener*))  /* 86 */ \
    X(void, SetTestPointIndex, (std::int16_t, CReceiverListener*))  /* 87 */ \
    X(void, SetTestPoint, (std::int16_t, CReceiverListener*))  /* 88 */ \
    X(void, SetTestLimits, (std::int16_t, std::int16_t, CReceiverListener*))  /* 89 */ \
    X(void, SetTestStart, (std::int16_t, CReceiverListener*, std::int16_t*))  /* 90 */ \
    X(void, SetTestResult, (std::int16_t, CReceiverListener*))  /* 91 */ \
    X(void, SetFrequencyStep, (std::uint32_t, CReceiverListener*))  /* 92 */ \
    X(void, SetMemorySaveMode, (std::int16_t, CReceiverListener*))  /* 93 */ \
    X(void, SetCpuSpeed, (std::int16_t, CReceiverListener*))  /* 94 */ \
    X(void, SetIllumination, (std::int16_t, CReceiverListener*))  /* 95 */ \
    X(void, SetIlluminationOffTime, (std::int16_t, CReceiverListener*))  /* 96 */ \
    X(void, SetBatteryState, (std::int16_t, std::int16_t, CReceiverListener*))  /* 97 */ \
    X(void, SetBatteryCharge, (std::int16_t, std::int16_t, CReceiverListener*))  /* 98 */ \
    X(void, SetBatteryTime, (std::int16_t, CReceiverListener*))  /* 99 */ \
    X(void, SetPowerSource, (std::int16_t, CReceiverListener*))  /* 100 */ \
    X(void, SetBeeper, (std::int16_t, CReceiverListener*))  /* 101 */ \
    X(void, SetReferenceSource, (std::int16_t, CReceiverListener*))  /* 102 */ \
    X(void, SetAuxByte, (std::int16_t, CReceiverListener*))  /* 103 */ \
    X(void, SetAuxMode, (std::int16_t, CReceiverListener*))  /* 104 */ \
    X(void, SetSerialBaud, (std::int16_t, CReceiverListener*))  /* 105 */ \
    X(void, SetSerialBits, (std::int16_t, CReceiverListener*))  /* 106 */ \
    X(void, SetSerialStopBits, (std::int16_t, CReceiverListener*))  /* 107 */ \
    X(void, SetSerialParity, (std::int16_t, CReceiverListener*))  /* 108 */ \
    X(void, SetSerialHandshake, (std::int16_t, CReceiverListener*))  /* 109 */ \
    X(void, SetRs485Address, (std::int16_t, CReceiverListener*))  /* 110 */ \
    X(void, SetPppAddress, (std::int16_t, std::int16_t, CReceiverListener*))  /* 111 */ \
    X(void, SetPppPort, (std::int16_t, CReceiverListener*))  /* 112 */ \
    X(void, SetSerialMode, (std::int16_t, CReceiverListener*))  /* 113 */ \
    X(void, SetIecAddress, (std::int16_t, CReceiverListener*))  /* 114 */ \
    X(void, SetIecMode, (std::int16_t, CReceiverListener*))  /* 115 */ \
    X(void, SetLanAddress, (std::int16_t, std::int16_t, CReceiverListener*))  /* 116 */ \
    X(void, SetLanPort, (std::int16_t, CReceiverListener*))  /* 117 */ \
    X(void, SetLanSubnetMask, (std::int16_t, std::int16_t, CReceiverListener*))  /* 118 */ \
    X(void, SetLanGateway, (std::int16_t, std::int16_t, CReceiverListener*))  /* 119 */ \
    X(void, SetKeyboardLock, (std::int16_t, CReceiverListener*))  /* 120 */ \
    X(void, SetPanelIndicator, (std::int16_t, CReceiverListener*))  /* 121 */ \
    X(void, SetKeyboardLockLabel, (const char*, CReceiverListener*))  /* 122 */ \
    X(void, SetDisplayDisableLabel, (const char*, CReceiverListener*))  /* 123 */ \
    X(void, SetMeasureTime, (std::int32_t, CReceiverListener*))  /* 124 */ \
    X(void, SetAverageTime, (std::int16_t, CReceiverListener*))  /* 125 */ \
    X(void, SetFunctions, (std::uint32_t, CReceiverListener*))  /* 126 */ \
    X(std::int32_t, SetMenuLock, (std::int16_t, std::int16_t, CReceiverListener*))  /* 127 */ \
    X(void, SetMemoryRangeFrom, (std::int16_t, CReceiverListener*))  /* 128 */ \
    X(void, SetMemoryRangeTo, (std::int16_t, CReceiverListener*))  /* 129 */ \
    X(void, SetOperatingMode, (std::int16_t, CReceiverListener*))  /* 130 */ \
    X(void, SetMscanRun, (std::int16_t, CReceiverListener*))  /* 131 */ \
    X(void, SetFscanRun, (std::int16_t, CReceiverListener*))  /* 132 */ \
    X(void, SetReserveSwitch, (std::int16_t, CReceiverListener*))  /* 133 */ \
    X(void, Initiate, (std::int16_t, CReceiverListener*))  /* 134 */ \
    X(void, SetEquipmentValue, (std::int16_t, CReceiverListener*))  /* 135 */ \
    X(void, SetEquipmentFlag, (std::int16_t, CReceiverListener*))  /* 136 */ \
    X(void, SetEquipmentMask, (std::int16_t, CReceiverListener*))  /* 137 */ \
    X(void, SetScanStatus, (std::int16_t, CReceiverListener*))  /* 138 */ \
    X(void, SetSquelchStep, (std::int16_t, CReceiverListener*))  /* 139 */ \
    X(void, SetToneStep, (std::int16_t, CReceiverListener*))  /* 140 */ \
    X(void, SetMgcStep, (std::int16_t, CReceiverListener*))  /* 141 */ \
    X(void, SetRangeStep, (std::int16_t, CReceiverListener*))  /* 142 */ \
    X(void, SetDscanSpeed, (std::int16_t, CReceiverListener*))  /* 143 */ \
    X(void, SetDisplayEnable, (std::int16_t, CReceiverListener*))  /* 144 */ \
    X(void, SetHfInput, (std::int16_t, CReceiverListener*))  /* 145 */ \
    X(void, SetHfUpperFrequency, (std::int32_t, CReceiverListener*))  /* 146 */ \
    X(void, SetMeasuredBandwidth, (std::int32_t, CReceiverListener*))  /* 147 */ \
    X(void, SetMeasuredBandwidthStatus, (std::int16_t, CReceiverListener*))  /* 148 */ \
    X(void, SetBandwidthMeasureMode, (std::int16_t, CReceiverListener*))  /* 149 */ \
    X(void, SetXdbValue, (std::int16_t, CReceiverListener*))  /* 150 */ \
    X(void, SetBetaPercent, (std::int16_t, CReceiverListener*))  /* 151 */ \
    X(void, SetAmDepth, (std::int16_t, std::int16_t, CReceiverListener*))  /* 152 */ \
    X(void, SetAmDepthStatus, (std::int16_t, std::int16_t, CReceiverListener*))  /* 153 */ \
    X(void, SetFmDeviation, (std::int32_t, std::int16_t, CReceiverListener*))  /* 154 */ \
    X(void, SetFmDeviationStatus, (std::int16_t, std::int16_t, CReceiverListener*))  /* 155 */ \
    X(void, SetPmDeviation, (std::int32_t, CReceiverListener*))  /* 156 */ \
    X(void, SetPmDeviationStatus, (std::int16_t, CReceiverListener*))  /* 157 */ \
    X(void, SortMemory, (const std::uint8_t*))  /* 158 */ \
    X(void, Abort, (CReceiverListener*))  /* 159 */ \
    X(void, SetFeedControl, (std::int16_t, CReceiverListener*))  /* 160 */ \
    X(void, SetFeedLimit, (std::int16_t, CReceiverListener*))  /* 161 */ \
    X(void, QueryFeed, (std::int16_t, CReceiverListener*))  /* 162 */ \
    X(void, SetFscanControl, (std::int16_t, CReceiverListener*))  /* 163 */ \
    X(void, SetMscanControl, (std::int16_t, CReceiverListener*))  /* 164 */ \
    X(void, SetUdpTrace, (const std::uint8_t*, CReceiverListener*, std::intptr_t))  /* 165 */ \
    X(void, SetTestLimitsValid, (std::int16_t, CReceiverListener*))  /* 166 */ \
    X(void, SetBatteryTimeValid, (std::int16_t, CReceiverListener*))  /* 167 */ \
    X(void, ReportStatus, (StatusRecord, CReceiverListener*, CReceiverListener*))  /* 168 */ \
    X(void, ReportLevel, (std::int16_t, std::int16_t, CReceiverListener*))  /* 169 */ \
    X(void, ReportOffset, (std::int32_t, std::int16_t, CReceiverListener*))  /* 170 */ \
    X(void, ReportFieldStrength, (std::int16_t, std::int16_t, CReceiverListener*))  /* 171 */ \
    X(void, ReportAmDepth, (std::int32_t, std::int32_t, std::int32_t, std::int32_t, CReceiverListener*))  /* 172 */ \
    X(void, ReportFmDeviation, (std::int32_t, std::int32_t, std::int32_t, std::int32_t, CReceiverListener*))  /* 173 */ \
    X(void, ReportPmDeviation, (std::int16_t, std::int16_t, CReceiverListener*))  /* 174 */ \
    X(void, ReportBandwidth, (std::int32_t, std::int16_t, CReceiverListener*))  /* 175 */ \
    X(void, ReportScanStep, (std::int16_t, CReceiverListener*))  /* 176 */ \
    X(void, ReportScanFlags, (std::int32_t, std::int32_t, std::int32_t, CReceiverListener*))  /* 177 */ \
    X(void, SendTrace, (std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, CReceiverListener*))  /* 178 */ \
    X(void, ReportPanorama, (std::int32_t, std::intptr_t, std::int32_t, CReceiverListener*))  /* 179 */ \
    X(void, FlushTrace, (CReceiverListener*))  /* 180 */ \
    X(void, RefreshDisplay, (std::uint32_t))  /* 181 */ \
    X(void, SetAudioRemoteMode, (std::int16_t, CReceiverListener*))  /* 182 */ \
    X(void, SetTriggerSlope, (std::int16_t, CReceiverListener*))  /* 183 */ \
    X(void, SetTriggerSource, (std::int16_t, CReceiverListener*))  /* 184 */ \
    X(void, SetTriggerTimer, (std::uint32_t, CReceiverListener*))  /* 185 */ \
    X(void, SetContinuous, (std::int16_t, CReceiverListener*))  /* 186 */ \
    X(void, SetListFrequencies, (std::uint32_t, std::int16_t, CReceiverListener*))  /* 187 */ \
    X(void, SetDscanFirstChannel, (std::int16_t, CReceiverListener*))  /* 188 */ \
    X(void, SetMeasureMode, (std::int16_t, CReceiverListener*))  /* 189 */ \
    X(void, SetFileCommand, (std::int16_t, CReceiverListener*))  /* 190 */ \
    X(void, SetOffsetStatus, (std::int16_t, CReceiverListener*))  /* 191 */ \
    X(void, SetLevelStatus, (std::int16_t, CReceiverListener*))  /* 192 */ \
    X(void, SetModeName, (const char*, CReceiverListener*))  /* 193 */ \
    X(void, SetFieldStrength, (std::int16_t, CReceiverListener*))  /* 194 */ \
    X(void, SetFieldStrengthStatus, (std::int16_t, CReceiverListener*))  /* 195 */ \
    X(void, SetIfpanMarkerSearch, (std::int16_t, CReceiverListener*))  /* 196 */ \
    X(void, SetAntennaCorrection, (std::int16_t, CReceiverListener*))  /* 197 */ \
    X(void, SetScanDisplayFlag, (std::int16_t, CReceiverListener*))  /* 198 */ \
    X(void, SetDscanLevelLimit, (std::int16_t, CReceiverListener*))  /* 199 */ \
    X(void, SetSpareSwitchA, (std::int16_t, CReceiverListener*))  /* 200 */ \
    X(void, SetSpareSwitchB, (std::int16_t, CReceiverListener*))  /* 201 */


// A listener is identified by its address: the notify templates compare the slot pointers with the
// sender's pointer to decide whom to leave out, so a sender must pass the same object that stands
// in the table. A null sender leaves nobody out, since empty slots are passed over anyway. Those
// templates accept only operations that return void, so SetMenuLock, which returns std::int32_t,
// does not fit them and has to be called on a listener directly. A pointer argument given to them
// reaches each listener as the same address, so the listeners share what it points at.
class CReceiverListener : public CGeneric {
public:
    // The interface declares no urgent message.
    void GetUrgentSignals(UrgentSignals& list, std::uint32_t maximum) override;

    // Stores the owner reference; the remote listeners' set-up calls it.
    virtual void SetOwner(std::uintptr_t owner);
    // Answers the number that the base SetOwner stored last, or 0 before its first call. SetOwner
    // is virtual and this getter is not, so a derived class that overrides SetOwner without
    // calling the base version leaves the answer here unchanged. The reference is kept as an
    // integer wide enough to hold a pointer, so the reader has to know what kind of reference was
    // stored before converting it back. An owner stored as 0 cannot be told apart from one that
    // was never set.
    std::uintptr_t Owner() const { return owner_; }

    // Ends the listener's session before it is deleted. It may wait for
    // the session's own process, so it is never left to the destructor: a
    // process killed while it waits unwinds from here.
    virtual void EndSession() {}

// Builds one member declaration from one row of the list. Slot 23 becomes virtual void
// SetFrequency (std::uint32_t, CReceiverListener*) = 0; and the parentheses come from the row's
// third part, which is why none are written around Arguments here. The semicolon belongs in this
// macro because the rows follow each other without a separator; without it the declarations would
// run together and not compile. The name is undefined again straight after its one use, so that it
// does not reach the sources that include this header.
#define RECEIVER_LISTENER_DECLARE_PURE(Return, Name, Arguments) virtual Return Name Arguments = 0;
    // Declares the operations in list order, behind GetUrgentSignals, SetOwner and EndSession.
    // Where a compiler lays out its virtual table in declaration order, a row's number is the
    // position among the operations and not the index in the whole table. A row inserted in the
    // middle moves every later operation by one, so all code that uses this interface must be
    // rebuilt together, or a call could land on a neighbouring operation. A class that derives
    // directly from CReceiverListener stays abstract until it overrides all 202; deriving from
    // EmptyListener spares it that.
    RECEIVER_LISTENER_OPERATIONS(RECEIVER_LISTENER_DECLARE_PURE)
#undef RECEIVER_LISTENER_DECLARE_PURE

private:
    // The only data this class adds to CGeneric. It starts at 0 so that Owner() has a defined
    // answer for a listener on which SetOwner is never called. Being private, it is out of reach
    // of derived classes too: they read it through Owner() and change it through the base
    // SetOwner. Nothing in this class follows the reference or releases what it may stand for, so
    // the code that sets an owner also has to see that the owner lives as long as it is used.
    std::uintptr_t owner_ = 0;
};

// The type of an interface operation's first argument, its value:
// RECEIVER_LISTENER_VALUE_TYPE(SetFrequency) is std::uint32_t.
template <typename>
struct FirstArgumentOf;
// Matches a pointer to a non-const member function with at least one parameter and splits the
// first parameter from the rest. For SetMemoryFrequency, with the parameters std::uint32_t,
// std::int16_t and CReceiverListener*, Value is std::uint32_t and Rest takes the other two. The
// general template above has no body, so a member that does not match, such as Owner, which is
// const, or EndSession, which takes nothing, stops the build instead of yielding a wrong type. For
// Abort the first parameter is the sender, so the result there is CReceiverListener*.
template <typename Return, typename Class, typename Value, typename... Rest>
struct FirstArgumentOf<Return (Class::*)(Value, Rest...)> {
    using type = Value;
};
// Takes the bare operation name and forms the member pointer itself. decltype only looks at the
// type of that pointer, so no listener object is needed and nothing is called. The names start
// from the global namespace, which lets the macro work in code outside receiver as well. An
// operation name must stay without overloads, because the address of an overloaded member has no
// single type to read. A variable declared this way follows the list: SetBandwidthIndex gives
// std::int16_t and SetBandwidth std::int32_t, and a type changed in a row changes here too.
#define RECEIVER_LISTENER_VALUE_TYPE(Name) \
    typename ::receiver::FirstArgumentOf<decltype(&::receiver::CReceiverListener::Name)>::type

// An operation that does nothing, for RECEIVER_LISTENER_OPERATIONS.
#define RECEIVER_LISTENER_EMPTY_OPERATION(Return, Name, Arguments) \
    Return Name Arguments override { return Return(); }

// A listener that does nothing on every operation: the base of listeners
// that act on a few operations only (the receiver application), and of
// test listeners.
class EmptyListener : public CReceiverListener {
public:
    // Return() yields the zero value of the return type, so SetMenuLock answers 0 here, and for
    // void the statement is a plain return. Result addresses are not written: a caller of
    // SetSelftest, SetTestStart or SetAntennaNames must give its result variable a value
    // beforehand, or it reads an undefined one when the listener is an empty one. The override
    // keyword in each row makes the compiler check every body against the interface. A derived
    // class replaces just the operations it acts on, and needs exactly the row's argument types to
    // do so; its own override keyword catches a mismatch that would otherwise leave the empty body
    // in use.
    RECEIVER_LISTENER_OPERATIONS(RECEIVER_LISTENER_EMPTY_OPERATION)
};

}  // namespace receiver
