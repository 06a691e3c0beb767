// Ring buffers: moves of whole elements with the fill events in their
// order, moves that wrap, geometry changes and reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "receiver/runtime/ring_buffer.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace receiver {
namespace {

// Exercises the ring buffers over plain arrays, with checks on fill, events, geometry and byte
// swapping, and then the pools that hand such buffers out to sessions. RecordingRing turns the
// fill hooks into a list of words, so a test can compare which events came and in what order. The
// list starts empty after set-up, and tests clear it again before the step they look at. Several
// tests first write and read some bytes, which moves the ring's position towards the end of its
// area so that the next write wraps.
class RecordingRing : public CRingBuffer {
public:
    template <std::size_t N>
    RecordingRing(std::array<std::uint8_t, N>& area, std::uint32_t size, std::uint32_t count) {
        // The area comes before the geometry, because the element count is cut to what fits the
        // area. The ring works in the array itself, so the array has to outlive it.
        SetArea(area.data(), N);
        Reconfigure(size, count);
        // Virtual calls made in this constructor's body already reach the overrides below, so
        // whatever the set-up reported is dropped here.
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

// Byte i holds the value i, so a byte read back tells its place in the data. Values would repeat
// from 256 bytes on; the longest use here is 200.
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
    // 200 bytes are 50 of the 100 elements, exactly the default watermark of one half. Reaching
    // the mark already counts as above it.
    source.Write(data.data(), 200);
    destination.MoveTo(source);
    EXPECT_EQ(destination.events, (Events{"above", "not empty"}));
    EXPECT_EQ(destination.Fill(), 200u);
    std::array<std::uint8_t, 4> element{};
    destination.events.clear();
    // One element less leaves 196 bytes, just under the mark of 200. The ring is not empty, so
    // "below" is the only event.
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
    // Leaves bytes 28 to 31 queued, with the next write at offset 32. Of the 16 bytes moved in, 8
    // fit before the end of the 40-byte area and 8 go to its start.
    destination.Read(drained.data(), 28);
    source.Write(data.data(), 16);
    source.events.clear();
    destination.MoveTo(source);
    EXPECT_EQ(destination.Fill(), 20u);
    std::array<std::uint8_t, 20> out{};
    destination.Read(out.data(), 20);
    // The four old bytes come out first, then the moved ones: index 4 is the source's byte 0 and
    // index 19 its byte 15.
    EXPECT_EQ(out[0], 28);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[19], 15);
    // The source held 16 bytes and never reached its mark of 20, so draining it reports no
    // "below".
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
    // The destination was empty already, yet taking over the new element size reports "empty"
    // first, ahead of the events of the moved data.
    EXPECT_EQ(destination.events.front(), "empty");
}

// A ring filled in one step reports only that it is full.
TEST(RingBuffer, ReportsFullOnlyWhenFilledAndNotFullWhenSpaceIsFreed) {
    std::array<std::uint8_t, 8> area{};
    RecordingRing ring(area, 2, 4);
    const auto data = counting(10);
    // Four elements of 2 bytes give room for 8 of the 10 bytes offered; the return value tells the
    // caller how many were taken.
    EXPECT_EQ(ring.Write(data.data(), 10), 8u);
    EXPECT_EQ(ring.events, (Events{"full"}));
    ring.events.clear();
    std::array<std::uint8_t, 8> out{};
    EXPECT_EQ(ring.Read(out.data(), 8), 8u);
    // Emptying in one step mirrors this: no "below" is reported, and "empty" comes before "not
    // full".
    EXPECT_EQ(ring.events, (Events{"empty", "not full"}));
}

TEST(RingBuffer, CutsAGeometryThatWouldNotFitItsArea) {
    std::array<std::uint8_t, 24> area{};
    RecordingRing ring(area, 8, 100);
    // 24 bytes hold three elements of 8, so the 100 asked for become 3 and the element size stays.
    EXPECT_EQ(ring.ElementCount(), 3u);
    EXPECT_EQ(ring.Capacity(), 24u);
}

TEST(RingBuffer, KeepsItsWatermarkPercentageWhenResized) {
    std::array<std::uint8_t, 200> area{};
    RecordingRing ring(area, 2, 10);
    // The mark is given in bytes: half of 10 elements is 5, times 2 bytes. Rounding down after the
    // resize would give 4 elements and a mark of 8.
    EXPECT_EQ(ring.Watermark(), 10);
    ring.SetElementCount(9);
    EXPECT_EQ(ring.Watermark(), 10);  // 50 % of 9 elements, rounded up to 5
}

// The watermark moved over the fill reports the crossing at once.
TEST(RingBuffer, ReportsAWatermarkMovedOverItsFill) {
    std::array<std::uint8_t, 20> area{};
    RecordingRing ring(area, 2, 10);
    const auto data = counting(6);
    ring.Write(data.data(), 6);
    ring.events.clear();
    // The fill of 6 equals the new mark, which reports "above". Lowering the mark to 4 crosses
    // nothing and stays silent; raising it to 8 puts the fill below again.
    ring.SetWatermark(6);
    ring.SetWatermark(4);
    ring.SetWatermark(8);
    EXPECT_EQ(ring.events, (Events{"above", "below"}));
    EXPECT_EQ(ring.Watermark(), 8);
}

// A record of level (2 bytes) and offset (4 bytes) read from the last
// three bytes of the area on: its offset field wraps, and is swapped where
// its bytes lie.
TEST(RingBuffer, SwapsAFieldThatWrapsAtTheEndOfTheArea) {
    std::array<std::uint8_t, 18> area{};
    CStreamBuffer ring;
    ring.SetArea(area.data(), 18);
    ring.Reconfigure(6, 3);
    ring.SetFunctionMask(0x3);
    const auto data = counting(18);
    ring.Write(data.data(), 18);
    std::array<std::uint8_t, 15> skipped{};
    // Two and a half records are read, so the oldest byte lies at offset 15. The level field then
    // takes offsets 15 and 16, and the offset field takes 17, 0, 1 and 2.
    ring.Read(skipped.data(), 15);
    const std::vector<std::uint8_t> next{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    ring.Write(next.data(), 6);
    ring.SwapRecords(1);
    std::array<std::uint8_t, 9> out{};
    ring.Read(out.data(), 9);
    // Level 15, 16 turns into 16, 15, and offset 17, A0, A1, A2 into A2, A1, A0, 17. The last
    // three bytes belong to the next record and stay.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()),
              (std::vector<std::uint8_t>{16, 15, 0xA2, 0xA1, 0xA0, 17, 0xA3, 0xA4, 0xA5}));
}

TEST(RingBuffer, SwapsOnlyTheOldestPairsAndValuesAskedFor) {
    std::array<std::uint8_t, 12> pairArea{};
    CRingBuffer pairs;
    pairs.SetArea(pairArea.data(), 12);
    pairs.Reconfigure(6, 2);
    const auto data = counting(12);
    pairs.Write(data.data(), 12);
    pairs.SwapPairs(1);
    // The area can be compared directly because nothing was read and the data start at its first
    // byte. A pair is a 2-byte and a 4-byte field, each reversed by itself.
    EXPECT_EQ(std::vector<std::uint8_t>(pairArea.begin(), pairArea.end()),
              (std::vector<std::uint8_t>{1, 0, 5, 4, 3, 2, 6, 7, 8, 9, 10, 11}));

    std::array<std::uint8_t, 6> valueArea{};
    CRingBuffer values;
    values.SetArea(valueArea.data(), 6);
    values.Reconfigure(2, 3);
    values.Write(data.data(), 6);
    values.Swap16(2);
    // Two of three values were asked for, so the youngest, 4 and 5, keeps its order.
    EXPECT_EQ(std::vector<std::uint8_t>(valueArea.begin(), valueArea.end()),
              (std::vector<std::uint8_t>{1, 0, 3, 2, 4, 5}));
}

}  // namespace
}  // namespace receiver

namespace receiver {
namespace {

TEST(RingBuffer, TurnsQueuedValuesInPlaceAcrossTheEndOfItsArea) {
    std::array<std::uint8_t, 8> area{};
    RecordingRing ring(area, 2, 4);
    const std::array<std::uint8_t, 6> skip{};
    // Three values written and read again leave the ring empty with its position at offset 6, room
    // for one value before the end.
    ring.Write(skip.data(), 6);
    std::array<std::uint8_t, 6> taken{};
    ring.Read(taken.data(), 6);
    const std::array<std::uint8_t, 4> values{0x12, 0x34, 0x56, 0x78};
    ring.Write(values.data(), 4);  // the second value wraps to the start
    ring.Swap16(2);
    std::array<std::uint8_t, 4> turned{};
    ring.Read(turned.data(), 4);
    EXPECT_EQ(turned, (std::array<std::uint8_t, 4>{0x34, 0x12, 0x78, 0x56}));
}

// Records and pairs are turned field by field; the second of two lies at
// the start of the area again.
TEST(RingBuffer, TurnsEachFieldOfRecordsThatWrapAtTheirWrappedPosition) {
    const std::array<std::uint8_t, 12> records{0x01, 0x02, 0xA1, 0xA2, 0xA3, 0xA4,
                                               0x03, 0x04, 0xB1, 0xB2, 0xB3, 0xB4};
    const std::array<std::uint8_t, 12> turned{0x02, 0x01, 0xA4, 0xA3, 0xA2, 0xA1,
                                              0x04, 0x03, 0xB4, 0xB3, 0xB2, 0xB1};
    // Shifts the ring by one 6-byte element, so the first record lies at offsets 6 to 11 and the
    // second at 0 to 5. The swap has to act on the same ring that is passed in, between the write
    // and the last read.
    const auto turnedAfterWrap = [&](CRingBuffer& ring, const std::function<void()>& swap) {
        std::array<std::uint8_t, 12> bytes{};
        ring.Write(bytes.data(), 6);
        ring.Read(bytes.data(), 6);
        ring.Write(records.data(), 12);
        swap();
        ring.Read(bytes.data(), 12);
        return bytes;
    };
    std::array<std::uint8_t, 12> area{};
    CStreamBuffer stream;  // functions 0 and 1: a 2-byte and a 4-byte field
    stream.SetArea(area.data(), 12);
    stream.SetFunctionMask(0b11);
    stream.Reconfigure(CStreamBuffer::RecordBytes(0b11), 2);
    EXPECT_EQ(turnedAfterWrap(stream, [&] { stream.SwapRecords(2); }), turned);

    // Uses the same area once the stream is done with it. A pair has the same field widths as the
    // two-function record, so the same bytes are expected.
    CRingBuffer pairs;
    pairs.SetArea(area.data(), 12);
    pairs.Reconfigure(6, 2);
    EXPECT_EQ(turnedAfterWrap(pairs, [&] { pairs.SwapPairs(2); }), turned);
}

TEST(RingBuffer, AMoveCarriesTheSourcesTag) {
    std::array<std::uint8_t, 8> sourceArea{};
    std::array<std::uint8_t, 8> destinationArea{};
    RecordingRing source(sourceArea, 2, 4);
    RecordingRing destination(destinationArea, 2, 4);
    source.SetTag(7);
    // The source holds no data here; the tag is carried over all the same.
    destination.MoveTo(source);
    EXPECT_EQ(destination.Tag(), 7);
}

}  // namespace
}  // namespace receiver

namespace ose::testing {
namespace {

class StagingPoolTest : public KernelTest {};

// A session's stream ring takes 100 records of every measurement function.
TEST_F(StagingPoolTest, PoolsHandOutTheirPlacesAndRingsHoldWhatSessionsConfigure) {
    spawn("session", 10, [] {
        std::vector<receiver::StreamBufferMessage*> streams;
        for (int i = 0; i < 20; ++i) streams.push_back(receiver::CreateStreamBuffer(false));
        EXPECT_TRUE(std::none_of(streams.begin(), streams.end(), [](auto* m) { return m == nullptr; }));
        // The refused result is not stored, so the list keeps only buffers that are deleted at the
        // end.
        EXPECT_EQ(receiver::CreateStreamBuffer(false), nullptr) << "the 21st";

        receiver::CStreamBuffer& stream = streams[0]->stream;
        stream.SetFunctionMask(0x7FF);
        // All eleven functions make a record of 32 bytes, so 100 records need 3,200 bytes of area;
        // a smaller one would cut the count.
        stream.Reconfigure(receiver::CStreamBuffer::RecordBytes(0x7FF), 100);
        EXPECT_EQ(stream.ElementSize(), 32u);
        EXPECT_EQ(stream.ElementCount(), 100u);
        streams[0]->pairs.Reconfigure(6, 100);
        EXPECT_EQ(streams[0]->pairs.ElementCount(), 100u);

        receiver::DeleteMessage(streams.back());
        streams.pop_back();
        // Deleting the message and releasing its place are separate calls, and the release takes
        // no argument. The loops at the end pair them for each buffer.
        receiver::ReleaseStreamBuffer();
        streams.push_back(receiver::CreateStreamBuffer(false));
        EXPECT_NE(streams.back(), nullptr);

        std::vector<receiver::BlockBufferMessage*> blocks;
        for (int i = 0; i < 10; ++i) blocks.push_back(receiver::CreateBlockBuffer(false));
        EXPECT_EQ(receiver::CreateBlockBuffer(false), nullptr) << "the 11th";
        blocks[0]->block.Reconfigure(2, 1229);
        EXPECT_EQ(blocks[0]->block.ElementCount(), 1229u);

        for (auto* m : streams) {
            receiver::DeleteMessage(m);
            receiver::ReleaseStreamBuffer();
        }
        for (auto* m : blocks) {
            receiver::DeleteMessage(m);
            receiver::ReleaseBlockBuffer();
        }
    });
    run();
    // The two refused creations must not have raised an error either.
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace ose::testing
