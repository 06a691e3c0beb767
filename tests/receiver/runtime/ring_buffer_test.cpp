// Ring buffers: moves of whole elements with the fill events in their
// order, moves that wrap, geometry changes and reads.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "receiver/runtime/ring_buffer.h"

namespace receiver {
namespace {

class RecordingRing : public CRingBuffer {
public:
    template <std::size_t N>
    RecordingRing(std::array<std::uint8_t, N>& area, std::uint32_t size, std::uint32_t count) {
        SetArea(area.data(), N);
        Reconfigure(size, count);
        events.clear();
    }
    std::vector<std::string> events;

protected:
    void OnEmpty() override { events.emplace_back("empty"); }
    void OnNotEmpty() override { events.emplace_back("not empty"); }
    void OnAboveWatermark() override { events.emplace_back("above"); }
    void OnBelowWatermark() override { events.emplace_back("below"); }
    void OnFull() override { events.emplace_back("full"); }
    void OnNotFull() override { events.emplace_back("not full"); }
};

using Events = std::vector<std::string>;

std::vector<std::uint8_t> counting(std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    return data;
}

TEST(RingBuffer, ReportsTheWatermarkBeforeDataOnAFirstMoveAndBelowWhenDataLeaves) {
    std::array<std::uint8_t, 400> sourceArea{};
    std::array<std::uint8_t, 400> destinationArea{};
    RecordingRing source(sourceArea, 4, 100);
    RecordingRing destination(destinationArea, 4, 100);
    const auto data = counting(200);
    source.Write(data.data(), 200);
    destination.MoveTo(source);
    EXPECT_EQ(destination.events, (Events{"above", "not empty"}));
    EXPECT_EQ(destination.Fill(), 200u);
    std::array<std::uint8_t, 4> element{};
    destination.events.clear();
    destination.Read(element.data(), 4);
    EXPECT_EQ(destination.events, (Events{"below"}));
    EXPECT_EQ(element[0], 0);
}

TEST(RingBuffer, CopiesAcrossTheEndOfItsAreaInTwoSteps) {
    std::array<std::uint8_t, 40> sourceArea{};
    std::array<std::uint8_t, 40> destinationArea{};
    RecordingRing source(sourceArea, 4, 10);
    RecordingRing destination(destinationArea, 4, 10);
    const auto data = counting(40);
    destination.Write(data.data(), 32);
    std::array<std::uint8_t, 32> drained{};
    destination.Read(drained.data(), 28);
    source.Write(data.data(), 16);
    source.events.clear();
    destination.MoveTo(source);
    EXPECT_EQ(destination.Fill(), 20u);
    std::array<std::uint8_t, 20> out{};
    destination.Read(out.data(), 20);
    EXPECT_EQ(out[0], 28);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[19], 15);
    EXPECT_EQ(source.events, (Events{"empty"}));
}

TEST(RingBuffer, TakesTheSourcesElementSize) {
    std::array<std::uint8_t, 60> sourceArea{};
    std::array<std::uint8_t, 60> destinationArea{};
    RecordingRing source(sourceArea, 6, 10);
    RecordingRing destination(destinationArea, 2, 10);
    const auto data = counting(12);
    source.Write(data.data(), 12);
    destination.MoveTo(source);
    EXPECT_EQ(destination.ElementSize(), 6u);
    EXPECT_EQ(destination.Fill(), 12u);
    EXPECT_EQ(destination.events.front(), "empty");
}

// A ring filled in one step reports only that it is full.
TEST(RingBuffer, ReportsFullOnlyWhenFilledAndNotFullWhenSpaceIsFreed) {
    std::array<std::uint8_t, 8> area{};
    RecordingRing ring(area, 2, 4);
    const auto data = counting(10);
    EXPECT_EQ(ring.Write(data.data(), 10), 8u);
    EXPECT_EQ(ring.events, (Events{"full"}));
    ring.events.clear();
    std::array<std::uint8_t, 8> out{};
    EXPECT_EQ(ring.Read(out.data(), 8), 8u);
    EXPECT_EQ(ring.events, (Events{"empty", "not full"}));
}

TEST(RingBuffer, CutsAGeometryThatWouldNotFitItsArea) {
    std::array<std::uint8_t, 24> area{};
    RecordingRing ring(area, 8, 100);
    EXPECT_EQ(ring.ElementCount(), 3u);
    EXPECT_EQ(ring.Capacity(), 24u);
}

TEST(RingBuffer, KeepsItsWatermarkPercentageWhenResized) {
    std::array<std::uint8_t, 200> area{};
    RecordingRing ring(area, 2, 10);
    EXPECT_EQ(ring.Watermark(), 10);
    ring.SetElementCount(9);
    EXPECT_EQ(ring.Watermark(), 10);  // 50 % of 9 elements, rounded up to 5
}

}  // namespace
}  // namespace receiver
