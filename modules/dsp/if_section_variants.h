#pragma once
// The two generations of the digital IF SECTION. CIfSectionB drives the
// first with IF program A; CIfSectionC the second with IF program B, which
// adds the modulation measurements (AM depth, FM and phase deviation), a
// measurement time, the audio and level sample streams, a measurement of
// all values in one command and a low-frequency mode. The catalogue serves
// variant 0 of module type 0x12 with CIfSectionB, variants 1 and 2 with
// CIfSectionC.

#include <cstdint>

#include "modules/dsp/if_section.h"

namespace modules {

class CIfSectionB : public CDspIfSection {
public:
    CIfSectionB();

    void SelectFilterTable(std::uint32_t speed) override;
    std::int32_t LoadFirmware() override;
    std::uint32_t ResolutionForBandwidth(std::uint32_t bandwidth) override;
    std::int32_t ConvertOffset(std::uint32_t word) override;
};

class CIfSectionC : public CIfSectionB {
public:
    CIfSectionC();

    std::int32_t Tune(std::uint64_t frequency) override;
    std::int32_t Restart() override;
    std::int32_t MeasureLevelAndOffset(std::int32_t* level, std::int32_t* frequencyOffset, receiver::CGeneric* sink) override;
    void Abort() override;
    void DeliverExtended() override;
    void OnMeasurementDone() override;
    std::int32_t SelectFilter(std::uint32_t row) override;
    std::int32_t SetDemodulation(std::uint32_t mode) override;
    std::int32_t SetMeasureTime(std::uint32_t microseconds, bool useDefault) override;
    std::int32_t StartTrace(std::uint64_t word, std::uint64_t ramp, std::uint32_t points, std::uint32_t divider,
                            std::uint32_t highPart, std::uint32_t traceWord) override;
    std::uint64_t GetSegmentSpan(std::uint64_t frequency) override;
    void SelectFilterTable(std::uint32_t speed) override;
    std::int32_t ReadAudioBlock(std::uint8_t* buffer, std::uint32_t* count) override;
    std::int32_t SetAudioFormat(std::uint32_t rate, std::uint32_t channels) override;
    void ToggleTrigger() override;
    std::int32_t SetStreamMode(std::int32_t mode) override;
    std::int32_t ReadLevelBlock(std::int16_t* buffer, std::uint32_t* count) override;
    std::int32_t LoadFirmware() override;
    std::uint32_t ResolutionForBandwidth(std::uint32_t bandwidth) override;
    std::int32_t ConvertOffset(std::uint32_t word) override;
    std::int32_t StopTrace() override;

    virtual std::int32_t MeasureAll(receiver::CGeneric* sink);
    virtual std::int32_t ReadAmDepth(std::int32_t* total, std::int32_t* positive, std::int32_t* negative);
    virtual std::int32_t ReadFmDeviation(std::int32_t* total, std::int32_t* positive, std::int32_t* negative);
    virtual std::int32_t ReadPmDeviation(std::int32_t* deviation);
    virtual std::int32_t ReadAll(ExtendedLevelResultMsg* result);

    // AM word: bits 23..12 the envelope's mean a, bits 11..0 its minimum b
    // against a maximum of 4096; depths in 0.1 %, 9999 for no value.
    static void ConvertAm(std::uint32_t word, std::int32_t* total, std::int32_t* positive, std::int32_t* negative);
    // Phase word: the positive and negative peaks (signed 12 bits), 1024
    // to pi radians; the deviation in 0.01 rad.
    static std::int32_t ConvertPhase(std::uint32_t word);

    receiver::CGeneric* extendedSink = nullptr;
    std::uint32_t lastFilterCodeSent = 0x800001;
    std::uint32_t channelCode = 2;
    std::uint32_t rateCode = 0x10;
    std::int16_t streamMode = 0;
    std::uint32_t measureTimeWord = 0x40000;
    const romdata::IfFilterTable* traceWordTable = nullptr;

private:
    // Reads a sample block (host command 13): the count word, the samples
    // straight from the data registers, the trailing word; at most
    // `capacity` samples are kept.
    std::int32_t ReadSampleBlock(std::uint16_t* samples, std::uint32_t capacity, std::uint32_t* count);
    std::int32_t ReadModulation(std::uint32_t command, std::uint32_t* words, int count);
    // Reads all values into a new extended result and posts it to the sink
    // (none: the result is dropped).
    void PostExtendedTo(receiver::CGeneric* sink);
    void ConvertFm(std::uint32_t upper, std::uint32_t lower, std::int32_t centre, std::int32_t* total,
                   std::int32_t* positive, std::int32_t* negative);
};

// The catalogue's factories: they name the identity "IF SECTION", take the
// identity and bus address and hand out the one static object.
CModule* CreateIfSectionBModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity);
CModule* CreateIfSectionCModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity);

}  // namespace modules
