#pragma once
// The receiver side's one consumer of the IF signal processor's level
// results and trace blocks. It starts and stops measurements for the
// current scan, takes the results (SIG_LEVEL_RESULT, SIG_TRACE_DATA),
// converts a level to the receiver input (less the signal path's level
// correction) and to field strength (plus the antenna factor), hands it to
// the current scan and publishes it to the receiver object as parameter
// values and as reports for the sessions and the datagrams.
//
// A level that arrives while the automatic attenuator switches is measured
// once more, so that the scan judges a level taken with the final
// attenuator setting. A result that arrives while no measurement was
// started reaches no scan: it only replaces the stored result.

#include <cstdint>

#include "application/measurement/measurement_sink.h"

namespace application {

class CAntennaTable;

namespace ViewState {
inline constexpr std::int32_t idle = 0;
inline constexpr std::int32_t measuring = 1;
inline constexpr std::int32_t measuringAgain = 2;
inline constexpr std::int32_t sweeping = 3;
inline constexpr std::int32_t measuringChannel = 4;
}  // namespace ViewState

namespace ViewEvent {
inline constexpr std::int32_t level = 0;
inline constexpr std::int32_t start = 1;
inline constexpr std::int32_t stop = 2;
inline constexpr std::int32_t trace = 3;
}  // namespace ViewEvent

// The values that stand for "no result".
inline constexpr std::int32_t kNoLevelValue = -200;
inline constexpr std::int32_t kNoFieldStrength = 32766;
// The end marks of a scan cycle in the reports.
inline constexpr std::int16_t kCycleEndLevel = 2000;
inline constexpr std::int16_t kCycleEndFieldStrength = 32767;
inline constexpr std::int32_t kCycleEndOffset = 10'000'000;

// Where the view finds the antenna table in force (the application
// replaces it when the antenna files change); none without one.
class AntennaTableSource {
public:
    virtual ~AntennaTableSource() = default;
    virtual CAntennaTable* antennaTable() const = 0;
};

class CMeasurementView : public CMeasurementSink {
public:
    void SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                       ApplicationControl& control, const AntennaTableSource& antennas, modules::CRxHardware& hardware);

    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    void StartMeasurement() override { HandleViewEvent(ViewEvent::start); }
    void StopMeasurement() override { HandleViewEvent(ViewEvent::stop); }
    void ReportResult(std::int16_t present) override;
    void ReportEndMarks() override;
    void PublishLevel() override;
    // Starts one level measurement.
    virtual void Measure();
    virtual void HandleViewEvent(std::int32_t event);
    // The measurement functions in use: the receiver's function mask, with
    // level and offset added in periodic CW measurement.
    virtual std::uint32_t Selector() const;

    std::int32_t state() const { return state_; }
    std::int32_t level() const { return level_; }
    std::int32_t offset() const { return offset_; }
    std::int32_t fieldStrength() const { return fieldStrength_; }

private:
    // Takes a valid level at the IF signal processor (or none) as the
    // stored result.
    void TakeLevel(bool valid, std::int32_t level, std::int32_t offset);
    void StopHardware();
    void OnStart();
    void OnLevelMeasured();

    receiver::CDevice* device_ = nullptr;
    receiver::CReceiverListener* application_ = nullptr;
    ApplicationControl* control_ = nullptr;
    const AntennaTableSource* antennas_ = nullptr;
    modules::CRxHardware* hardware_ = nullptr;
    std::int32_t state_ = ViewState::idle;
    std::int32_t level_ = kNoLevelValue;
    std::int32_t offset_ = 0;
    std::int32_t fieldStrength_ = kNoFieldStrength;
    receiver::CGenericMessage* lastMessage_ = nullptr;
    std::int32_t traceReference_ = 0;
};

}  // namespace application
