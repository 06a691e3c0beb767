// The digital IF section on the simulated processor: loading, settings,
// measurements with their sequence numbers and sinks, and the scene's
// carriers measured through the whole path.

#include <array>

#include "dsp_fixture.h"
#include "modules/dsp/if_section_variants.h"
#include "platform/board/dsp/if_program.h"

namespace modules::testing {
namespace {

constexpr std::array<std::uint32_t, 43> kLevelTable{};

class IfSectionTest : public DspTest {
protected:
    explicit IfSectionTest(const std::string& scene =
                               "noise -20 dBuV in 1 kHz\n"
                               "carrier 100 MHz level 60 dBuV bandwidth 10 kHz fm 5 kHz tone 1 kHz\n")
        : DspTest(scene) {}

    template <typename Module>
    void bringUp(Module& module) {
        start(module);
        module.Initialize(kLevelTable.data(), kLevelTable.size(), 0, 0);
    }

    board::IfProgram& program() { return *static_cast<board::IfProgram*>(ifProcessor().program()); }
};

TEST_F(IfSectionTest, LoadsTheFirstGenerationProgramAndMeasuresTheCarrier) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ASSERT_EQ(ifProcessor().phase(), board::SignalProcessor::Phase::running);
        EXPECT_EQ(module.firmwareWord, 0x0103u);
        std::int32_t level = 0;
        EXPECT_EQ(module.MeasureLevel(&level, nullptr), 0);
        EXPECT_NEAR(level, 600, 2);
        std::int32_t offset = 99;
        EXPECT_EQ(module.MeasureOffset(&offset, nullptr), 0);
        EXPECT_EQ(offset, 0);
    });
}

}  // namespace
}  // namespace modules::testing
