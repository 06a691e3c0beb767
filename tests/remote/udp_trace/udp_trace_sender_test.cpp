// The UDP trace sender, received on a socket of 127.0.0.1 and read back by
// a decoder of its own (written from the datagram format, not from the
// sender's code): destinations, value records, spectra, level lists and
// audio.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "remote/udp_trace/udp_trace_sender.h"
#include "tests/receiver/device/device_fixture.h"

namespace remote::testing {
namespace udp_trace_sender_test {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint32_t kLevel = 0x1;
constexpr std::uint32_t kFieldStrength = 0x4;
constexpr std::uint32_t kChannel = 0x10000;
constexpr std::uint32_t kFrequency = 0x20000;
constexpr std::uint32_t kAudioBit = 0x40000;
// This bit and the next two select no value of their own: they change the byte order, gate by
// squelch and add the optional header.
constexpr std::uint32_t kSwap = 0x20000000;
constexpr std::uint32_t kSquelch = 0x40000000;
constexpr std::uint32_t kOptional = 0x80000000;

// ---- The decoder ----

struct Decoded {
    // These fields stay 0 when a datagram is too short for its headers, so a check of magic or
    // count fails instead of reading beyond the data.
    std::uint32_t magic = 0;
    std::uint16_t sequence = 0;
    std::uint16_t tag = 0;
    std::uint16_t length = 0;
    std::uint16_t count = 0;
    std::uint8_t mark = 0;
    std::uint32_t selector = 0;
    std::vector<std::uint8_t> optional;
    std::vector<std::uint8_t> data;
    std::size_t size = 0;

    // The byte order comes from the datagram's own selector, so the decoder needs no knowledge of
    // the subscription behind it.
    bool little() const { return (selector & kSwap) != 0; }
    std::uint32_t read(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width) const {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Walks from the most significant byte down in either order. In little-endian data FB
            // FF the second byte comes first and gives 0xFFFB.
            const std::size_t index = little() ? at + width - 1 - i : at + i;
            // A position beyond the end counts as 0, so truncated data lead to wrong values in a
            // test and not to an access outside the vector.
            value = value << 8 | (index < bytes.size() ? bytes[index] : 0u);
        }
        return value;
    }
    // The values of one field of a field-major block: `skip` bytes of
    // earlier arrays first.
    std::vector<std::int32_t> values(std::size_t skip, std::size_t width, std::size_t n) const {
        std::vector<std::int32_t> out;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t v = read(data, skip + i * width, width);
            // Two-byte values are sign-extended: 0xFFFB becomes -5, where a plain conversion to 32
            // bits would give 65531.
            out.push_back(width == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v));
        }
        return out;
    }
};

// Reads big-endian and checks no bounds; the caller has to know that `width` bytes are there.
std::uint32_t bigAt(const std::uint8_t* p, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | p[i];
    return value;
}

// The headers are read big-endian whatever the selector says; only optional header and data follow
// its swap bit. The length at offset 18 counts everything from offset 20 on: the 8 bytes of count,
// mark, optional length and selector, then the optional header and the data. A record with 4
// optional and 8 data bytes thus has length 20.
Decoded decode(const std::vector<std::uint8_t>& datagram) {
    Decoded d;
    d.size = datagram.size();
    if (datagram.size() < 28) return d;
    const std::uint8_t* p = datagram.data();
    d.magic = bigAt(p, 4);
    d.sequence = static_cast<std::uint16_t>(bigAt(p + 8, 2));
    d.tag = static_cast<std::uint16_t>(bigAt(p + 16, 2));
    d.length = static_cast<std::uint16_t>(bigAt(p + 18, 2));
    d.count = static_cast<std::uint16_t>(bigAt(p + 20, 2));
    d.mark = p[22];
    const std::size_t optionalLength = p[23];
    d.selector = bigAt(p + 24, 4);
    d.optional.assign(p + 28, p + 28 + optionalLength);
    d.data.assign(p + 28 + optionalLength, p + datagram.size());
    return d;
}

// ---- A peer on 127.0.0.1 ----

class Peer {
public:
    // Binds to port 0, so the system picks a free port, and getsockname then tells which one.
    // Several peers can exist at the same time without agreeing on numbers.
    Peer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Asks for 4 MiB, since datagrams wait in the socket until the test calls take(). The
        // system may grant less.
        const int big = 1 << 22;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    }
    ~Peer() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // Everything that has arrived.
    std::vector<Decoded> take() {
        std::vector<Decoded> out;
        // Larger than any UDP datagram, so recv never cuts one short.
        std::vector<std::uint8_t> buffer(65536);
        for (;;) {
            // Doesn't wait: once the queue is empty recv fails and the loop ends. What a test
            // expects must therefore have been sent before take() is called.
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0) return out;
            out.push_back(decode({buffer.begin(), buffer.begin() + got}));
        }
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// ---- The fixture ----

UdpTraceRequest subscription(std::uint32_t address, std::uint16_t port, bool tags, std::uint32_t bits,
                             bool on = true, bool isDefault = false) {
    // One request carries either tags or flags, chosen by `tags`, and leaves the other field at
    // its default. A full subscription therefore takes two requests, as in subscribe().
    UdpTraceRequest request;
    request.address = address;
    request.port = port;
    request.tagRequest = tags ? 1 : 0;
    request.on = on ? 1 : 0;
    request.defaultDestination = isDefault ? 1 : 0;
    if (tags) {
        request.tags = static_cast<std::uint16_t>(bits);
    } else {
        request.flags = bits;
    }
    return request;
}

// Runs a sender against the device object and lets the tests reach it by the same encoded requests
// that a subscription uses. Measurements go in by measure(), leave by a full block or a flush, and
// are checked on a Peer's socket.
class UdpTraceSenderTest : public receiver::testing::DeviceTest {
protected:
    // Runs `body` in the receiver object's process with a sender of its own.
    void withSender(const std::function<void(CUdpTraceSender&)>& body) {
        runDevice([&] {
            device.SetFunctionMask(kLevel);
            // The sender lives only as long as the body, within the device's process, so its
            // sockets and table don't carry over into another test.
            CUdpTraceSender sender(&device);
            body(sender);
        });
    }
    static receiver::StatusRecord apply(CUdpTraceSender& sender, const UdpTraceRequest& request) {
        receiver::StatusRecord status{};
        const UdpTraceRecord record = EncodeUdpTraceRequest(request);
        // The status goes along as an address in an integer and is filled in during the call; it
        // is read only after ApplyRequest has returned.
        sender.ApplyRequest(record.data(), reinterpret_cast<std::intptr_t>(&status));
        return status;
    }
    // Both requests name the same address and port, so the second finds the destination the first
    // one made and adds the flags to it.
    static void subscribe(CUdpTraceSender& sender, std::uint16_t port, std::uint32_t tags, std::uint32_t flags) {
        apply(sender, subscription(kLoopback, port, true, tags));
        apply(sender, subscription(kLoopback, port, false, flags));
    }
    // A measurement of the fixed frequency: level, then the step's channel
    // and frequency close the record.
    static void measure(CUdpTraceSender& sender, std::int16_t level, std::uint32_t frequency, std::int32_t squelch = 1) {
        // The order counts: PutChannel closes the record, so the level must already be in it.
        sender.PutLevel(level, squelch);
        sender.PutChannel(7, static_cast<std::int32_t>(frequency), squelch);
    }
};

// ---- Destinations ----

TEST_F(UdpTraceSenderTest, SubscriptionsFillTheTableAsTheirOrderAndAddressesSay) {
    withSender([&](CUdpTraceSender& sender) {
        std::vector<std::int32_t> chosen;
        std::vector<int> errors;
        // Destinations 1 to 3 take ordinary subscriptions and 0 is kept for the default one. The
        // fourth port finds no room: the result is 4, beyond the table, with error 36.
        for (const std::uint16_t port : std::vector<std::uint16_t>{19001, 19002, 19003, 19004}) {
            receiver::StatusRecord status{};
            chosen.push_back(sender.SetDestination(subscription(kLoopback, port, true, UdpTraceTag::cw), status));
            errors.push_back(status.errorIndex);
        }
        EXPECT_EQ(chosen, (std::vector<std::int32_t>{1, 2, 3, 4}));
        EXPECT_EQ(errors, (std::vector<int>{0, 0, 0, 36})) << "the fourth is -223 Too much data";
        EXPECT_EQ(sender.Destinations().Port(0), 0) << "destination 0 stays free";

        receiver::StatusRecord status{};
        // A known address and port lead back to the same destination, and the new tag is added to
        // the old ones instead of replacing them.
        EXPECT_EQ(sender.SetDestination(subscription(kLoopback, 19002, true, UdpTraceTag::ifpan), status), 2);
        EXPECT_EQ(sender.Destinations().Tags(2), UdpTraceTag::cw | UdpTraceTag::ifpan) << "the same address again";
        EXPECT_EQ(sender.Destinations().Flags(2), kLevel) << "IFPan brings the level";
        EXPECT_EQ(sender.SetDestination(subscription(kLoopback, 19002, true, UdpTraceTag::cw, true, true), status), 0)
            << "a default subscription takes destination 0 even with destination 2's address";

        UdpTraceRequest removal = subscription(kLoopback, 19999, true, 0);
        removal.deleteDestination = 1;
        EXPECT_EQ(sender.SetDestination(removal, status), -1);
        EXPECT_EQ(status.errorIndex, 32) << "-200 for an address not in the table";
    });
}

TEST_F(UdpTraceSenderTest, TheDefaultDestinationIsStoredAndForgottenWithItsRemoval) {
    withSender([&](CUdpTraceSender& sender) {
        EXPECT_EQ(apply(sender, subscription(kLoopback, 19000, true, UdpTraceTag::cw, true, true)).errorIndex, 0);
        EXPECT_EQ(device.GetUdpTracePort(), 19000);
        // The address is stored octet by octet: index 0 holds 127 and index 3 holds 1.
        EXPECT_EQ((std::vector<std::int32_t>{device.GetUdpTraceAddress(0), device.GetUdpTraceAddress(3)}),
                  (std::vector<std::int32_t>{127, 1}));
        EXPECT_EQ(device.GetUdpTraceTags(), UdpTraceTag::cw);
        EXPECT_EQ(countdownOf(PAR_UDP_TRACE_PORT), 0) << "saved at once, kept by a stop that follows at once";
        apply(sender, subscription(kLoopback, 19005, true, UdpTraceTag::cw));
        UdpTraceRequest removal = subscription(kLoopback, 19005, true, 0);
        removal.deleteDestination = 1;
        apply(sender, removal);
        EXPECT_EQ(device.GetUdpTracePort(), 19000) << "another destination's removal keeps the default";
        // The rest of the removal stays as it was. With port 19000 it now matches the default
        // destination, so the stored port is forgotten as well.
        removal.port = 19000;
        apply(sender, removal);
        EXPECT_EQ(device.GetUdpTracePort(), 0);
    });
}

TEST_F(UdpTraceSenderTest, BroadcastAndMulticastDestinationsAreRefusedUnlessAllowed) {
    withSender([&](CUdpTraceSender& sender) {
        for (std::uint32_t address : {0xFFFFFFFFu, 0xE0000001u, 0xEFFFFFFFu}) {
            EXPECT_EQ(apply(sender, subscription(address, 19000, true, UdpTraceTag::cw)).errorIndex, 35) << address;
        }
        // A refused request leaves no trace in the table: destination 1 is still free.
        EXPECT_EQ(sender.Destinations().Port(1), 0);
        AllowBroadcastTraceDestinations(true);
        EXPECT_EQ(apply(sender, subscription(0xE0000001u, 19000, true, UdpTraceTag::cw)).errorIndex, 0);
        // The permission belongs to no particular sender, so it has to be taken back here or later
        // tests would run with it.
        AllowBroadcastTraceDestinations(false);
    });
}

// ---- Value records ----

TEST_F(UdpTraceSenderTest, AFullValueBlockLeavesAtOnceWithItsRecordsFieldByField) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::cw, kLevel | kFrequency);
        // Level and frequency make 6 bytes a record, and a block of this selection is full at 240
        // records. One short of that, nothing may leave without a flush.
        for (int n = 0; n < 239; ++n) measure(sender, static_cast<std::int16_t>(n), 100000000u + static_cast<std::uint32_t>(n));
        EXPECT_TRUE(peer.take().empty()) << "239 of 240 records";
        measure(sender, 239, 100000239u);
        const std::vector<Decoded> got = peer.take();
        ASSERT_EQ(got.size(), 1u);
        const Decoded& d = got[0];
        EXPECT_EQ(d.magic, 0x0007C3A5u);
        EXPECT_EQ(d.sequence, 1);
        EXPECT_EQ((std::vector<int>{d.tag, d.count, d.mark}), (std::vector<int>{801, 240, 0x77}));
        // The 8 header bytes counted by the length plus 1440 bytes of records, 1448 in all.
        EXPECT_EQ(d.length, 8 + 240 * 6);
        EXPECT_EQ(d.selector, kLevel | kFrequency);
        EXPECT_EQ(d.data.size(), 240u * 6);
        EXPECT_EQ(d.values(0, 2, 3), (std::vector<std::int32_t>{0, 1, 2}));
        // The block is ordered by field: 240 levels of 2 bytes fill the first 480 bytes and the
        // frequencies start behind them.
        EXPECT_EQ(d.values(480, 4, 2), (std::vector<std::int32_t>{100000000, 100000001}));
        // The last frequency starts at 480 + 956 = 1436, the final four of the 1440 bytes.
        EXPECT_EQ(d.values(480 + 239 * 4, 4, 1), (std::vector<std::int32_t>{100000239}));
    });
}

// Three whole records and a begun fourth: three go, the fourth is the
// first of the next datagram, whole.
TEST_F(UdpTraceSenderTest, AFlushSendsTheClosedRecordsAndKeepsTheBegunOne) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::cw, kLevel | kFrequency);
        sender.FlushValues();
        EXPECT_TRUE(peer.take().empty()) << "nothing closed, nothing sent";
        for (int n = 1; n <= 3; ++n) measure(sender, static_cast<std::int16_t>(10 * n), 1000u * static_cast<std::uint32_t>(n));
        // Begins a fourth record without closing it: its level is in, its frequency is still
        // missing.
        sender.PutLevel(40, 1);
        sender.FlushValues();
        // Completes the record begun before the flush. Had the flush thrown the level away, the
        // next datagram couldn't pair 40 with 4000.
        sender.PutChannel(4, 4000, 1);
        sender.FlushAll(50000);
        const std::vector<Decoded> got = peer.take();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].count, 3);
        // Read with three records in mind: the frequencies must move up directly behind three
        // levels, not stay where a full block would have them.
        EXPECT_EQ(got[0].values(0, 2, 3), (std::vector<std::int32_t>{10, 20, 30}));
        ASSERT_EQ(got[1].count, 1);
        EXPECT_EQ(got[1].sequence, 2);
        EXPECT_EQ(got[1].length, 8 + 6);
        EXPECT_EQ(got[1].data.size(), 6u) << "the length counts what the data hold";
        EXPECT_EQ(got[1].values(0, 2, 1), (std::vector<std::int32_t>{40}));
        EXPECT_EQ(got[1].values(2, 4, 1), (std::vector<std::int32_t>{4000}));
    });
}

TEST_F(UdpTraceSenderTest, SwapTurnsTheDataAndTheOptionalHeaderButNotTheHeaders) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        // This frequency comes back as the four bytes of the optional header.
        device.SetFrequency(123456789, nullptr);
        subscribe(sender, peer.port(), UdpTraceTag::cw, kLevel | kChannel | kFrequency | kSwap | kOptional);
        measure(sender, -5, 0x01020304);
        sender.FlushAll(50000);
        const std::vector<Decoded> got = peer.take();
        ASSERT_EQ(got.size(), 1u);
        const Decoded& d = got[0];
        // Tag, count and length are right when read big-endian, which shows that swapping leaves
        // the headers alone. The length is 8 fixed, 4 optional and 8 data bytes.
        EXPECT_EQ((std::vector<int>{d.tag, d.count, d.length}), (std::vector<int>{801, 1, 8 + 4 + 8}));
        ASSERT_EQ(d.optional.size(), 4u);
        EXPECT_EQ(d.read(d.optional, 0, 4), 123456789u);
        EXPECT_EQ(d.optional[0], 123456789u & 0xFF) << "little-endian";
        // -5 is 0xFFFB and becomes FB FF, channel 7 becomes 07 00, and 0x01020304 becomes 04 03 02
        // 01. Turning the whole record in one go would also change the order of the fields.
        EXPECT_EQ(d.data, (std::vector<std::uint8_t>{0xFB, 0xFF, 7, 0, 4, 3, 2, 1}))
            << "level, channel and frequency, each turned on its own";
    });
}

TEST_F(UdpTraceSenderTest, AClosedSquelchKeepsTheRecordOpenForTheNextMeasurement) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::cw, kLevel | kSquelch);
        // With squelch 0 PutChannel doesn't close the record. The next level, 22, then overwrites
        // 11 in the same place, and a single record is sent.
        measure(sender, 11, 1, 0);
        measure(sender, 22, 2, 1);
        sender.FlushAll(50000);
        const std::vector<Decoded> got = peer.take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].count, 1);
        EXPECT_EQ(got[0].values(0, 2, 1), (std::vector<std::int32_t>{22}));
    });
}

TEST_F(UdpTraceSenderTest, FlagsThatSelectNoValueSendNoValueDatagrams) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::cw, kSwap | kSquelch);
        // More than the 240 records that fill a level and frequency block, so both ways out are
        // tried: the full block here and the flush after it.
        for (int n = 0; n < 300; ++n) measure(sender, 1, 1);
        sender.FlushAll(50000);
        EXPECT_TRUE(peer.take().empty());
    });
}

TEST_F(UdpTraceSenderTest, SequenceNumbersGoOnAcrossARemovalOfEveryDestination) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::cw, kLevel);
        measure(sender, 1, 1);
        sender.FlushAll(50000);
        UdpTraceRequest all;
        all.deleteDestination = 1;
        // Removes all destinations, so the request needs no address or port.
        all.all = 1;
        apply(sender, all);
        // The socket goes with its destination. The subscription that follows opens the way anew,
        // yet the next datagram has number 2.
        EXPECT_EQ(sender.SocketOf(1), net::kNoSocket);
        subscribe(sender, peer.port(), UdpTraceTag::cw, kLevel);
        measure(sender, 2, 2);
        sender.FlushAll(50000);
        std::vector<int> sequences;
        for (const Decoded& d : peer.take()) sequences.push_back(d.sequence);
        EXPECT_EQ(sequences, (std::vector<int>{1, 2}));
    });
}

// Whoever takes a destination after a removal gets only its own records:
// the removed subscriber's unsent ones go with it, whether it was removed
// alone or with all, and whatever the new subscriber asks for first.
TEST_F(UdpTraceSenderTest, ARemovedDestinationsUnsentRecordsNeverReachTheNextSubscriber) {
    withSender([&](CUdpTraceSender& sender) {
        for (const bool all : {true, false}) {
            Peer first;
            Peer next;
            // The first subscriber asks for more than the next one will, so leftover records or
            // flags would show in the selector and the data.
            subscribe(sender, first.port(), UdpTraceTag::cw, kLevel | kFrequency | kOptional);
            // 39 records stay below a full block and are still unsent when the removal comes.
            for (int n = 0; n < 39; ++n) measure(sender, -100, 5000);
            UdpTraceRequest removal = subscription(kLoopback, first.port(), true, 0);
            removal.deleteDestination = 1;
            removal.all = all ? 1 : 0;
            EXPECT_EQ(apply(sender, removal).errorIndex, 0);
            // Flags first: the refresh meets the destination before its tags.
            apply(sender, subscription(kLoopback, next.port(), false, kLevel));
            // At this point the new destination has flags but no tags. Records left over from its
            // predecessor would go out with this flush.
            sender.FlushAll(50000);
            apply(sender, subscription(kLoopback, next.port(), true, UdpTraceTag::cw));
            measure(sender, 42, 6000);
            sender.FlushAll(50000);
            EXPECT_TRUE(first.take().empty()) << "all " << all;
            const std::vector<Decoded> got = next.take();
            ASSERT_EQ(got.size(), 1u) << "all " << all;
            // Just the level, so neither the frequency nor the optional header of the removed
            // subscriber has survived.
            EXPECT_EQ(got[0].selector, kLevel);
            EXPECT_EQ(got[0].count, 1);
            EXPECT_EQ(got[0].values(0, 2, 1), (std::vector<std::int32_t>{42}));
            // Frees the destination again before the second round, which repeats the case with a
            // removal by address.
            removal.port = next.port();
            apply(sender, removal);
        }
    });
}

// 65535 is followed by 0; the counter is sixteen bits and never reset.
TEST_F(UdpTraceSenderTest, SequenceNumbersWrapAfter65535) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::audio, 0);
        for (int n = 1; n <= 65534; ++n) {
            // An audio call with mode 0 and no data sends one empty datagram at once, which makes
            // it a cheap way to advance the counter by one.
            sender.SendAudio(0, 0, nullptr, 0);
            // Empties the socket every 1024 datagrams so that its receive buffer doesn't fill up.
            if (n % 1024 == 0) peer.take();
        }
        // 65534 is 63 times 1024 plus 1022; those last 1022 are removed here, so the loop below
        // sees its own datagrams only.
        peer.take();
        std::vector<int> sequences;
        for (int n = 0; n < 3; ++n) {
            sender.SendAudio(0, 0, nullptr, 0);
            for (const Decoded& d : peer.take()) sequences.push_back(d.sequence);
        }
        EXPECT_EQ(sequences, (std::vector<int>{65535, 0, 1}));
    });
}

// ---- Spectra ----

TEST_F(UdpTraceSenderTest, ADigitalScanTraceLeavesTheCallersArraysAsTheyWere) {
    Peer plain;
    Peer swapped;
    withSender([&](CUdpTraceSender& sender) {
        sender.SetOperatingMode(3);
        subscribe(sender, plain.port(), UdpTraceTag::dscan, kLevel | kFrequency);
        // Same trace, different selection: this subscriber wants the points that passed the
        // squelch, in little-endian order, while the other gets the full set big-endian.
        subscribe(sender, swapped.port(), UdpTraceTag::dscan, kLevel | kFieldStrength | kSwap | kSquelch);
        std::vector<std::int16_t> levels{100, 200, 300};
        std::vector<std::int16_t> strengths{1, 2, 3};
        std::vector<std::int16_t> channels{0, 1, 2};
        std::vector<std::uint32_t> frequencies{1000, 2000, 3000};
        std::vector<std::int16_t> gatedLevels{200};
        std::vector<std::int16_t> gatedStrengths{2};
        // The trace record holds its arrays as addresses in integers, so the vectors must stay
        // alive and unchanged in size until the call returns.
        const auto address = [](const auto& v) { return reinterpret_cast<std::intptr_t>(v.data()); };
        // First the full set, a count of 3 with level, field strength, channel and frequency
        // arrays, then the squelch-gated set, a count of 1 with arrays in the same order.
        sender.SendDscanTrace({3, address(levels), address(strengths), address(channels), address(frequencies), 1,
                               address(gatedLevels), address(gatedStrengths), address(channels),
                               address(frequencies)});
        // Swapping in place would spoil the caller's arrays, and with them the data for any
        // destination served later.
        EXPECT_EQ(levels, (std::vector<std::int16_t>{100, 200, 300}));
        EXPECT_EQ(frequencies, (std::vector<std::uint32_t>{1000, 2000, 3000}));
        const std::vector<Decoded> a = plain.take();
        const std::vector<Decoded> b = swapped.take();
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ((std::vector<int>{a[0].tag, a[0].count, a[0].length}), (std::vector<int>{301, 3, 8 + 18}));
        // The three levels take 6 bytes, so the frequencies begin at offset 6. The length is 8 + 3
        // times 6 bytes.
        EXPECT_EQ(a[0].values(6, 4, 3), (std::vector<std::int32_t>{1000, 2000, 3000}));
        EXPECT_EQ(b[0].selector, kLevel | kFieldStrength | kSwap | kSquelch);
        EXPECT_EQ(b[0].count, 1) << "the squelch-gated set";
        // With one point each array has one element, so level 200 and field strength 2 lie side by
        // side.
        EXPECT_EQ(b[0].values(0, 2, 2), (std::vector<std::int32_t>{200, 2}));
    });
}

// A trace larger than a datagram is cut to the points that fit, and its
// count and length say so.
TEST_F(UdpTraceSenderTest, TracesBeyondADatagramAreCutWithTheirCount) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::dscan | UdpTraceTag::ifpan, kLevel | kFrequency);
        std::vector<std::int16_t> levels(5000, 7);
        std::vector<std::uint32_t> frequencies(5000, 9);
        const auto address = [](const auto& v) { return reinterpret_cast<std::intptr_t>(v.data()); };
        // Arrays the selection doesn't ask for, and the empty gated set, are passed as 0.
        sender.SendDscanTrace({5000, address(levels), 0, 0, address(frequencies), 0, 0, 0, 0, 0});
        sender.SendIfPanTrace(5000, levels.data(), 1000000);
        const std::vector<Decoded> got = peer.take();
        ASSERT_EQ(got.size(), 2u);
        for (const Decoded& d : got) {
            EXPECT_LE(d.size, 7400u);
            // Both sides equal the data plus 16: the length has 8 bytes besides the data, and the
            // size has 28. A count cut without adjusting the length would break this.
            EXPECT_EQ(std::size_t{d.length} + 8, d.size - 16 + 4) << d.tag;
        }
        // 7372 bytes remain behind the headers. At 6 bytes a point that gives 1228 whole points; a
        // partial point is not sent.
        EXPECT_EQ(got[0].count, (7400 - 28) / 6);
        // The panorama carries levels alone, 2 bytes each, even though the flags ask for the
        // frequency too: 3686 points fit.
        EXPECT_EQ(got[1].count, (7400 - 28) / 2);
    });
}

// ---- Level lists ----

TEST_F(UdpTraceSenderTest, LevelListsGrowABlockUntilItIsFullOrClosed) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        sender.SetOperatingMode(4);
        subscribe(sender, peer.port(), UdpTraceTag::fastLevel, kLevel);
        sender.SetScanState(2);
        std::vector<std::int16_t> levels(2000);
        for (std::size_t n = 0; n < levels.size(); ++n) levels[n] = static_cast<std::int16_t>(n);
        // 700 levels stay below the block's 722 and wait for more.
        sender.PutLevelBlock(700, levels.data());
        // A list that no longer fits isn't split over the open block: the 700 leave as they are,
        // and the 30 begin a new one.
        sender.PutLevelBlock(30, levels.data());
        EXPECT_EQ(peer.take().size(), 1u) << "700 + 30 levels exceed 722: the 700 go first";
        // Closes the block of 30, which is why the counts below begin with 30; the 700 were
        // already taken from the socket.
        sender.FlushLevelBlocks();
        // A list longer than a block is split: 722 + 722 + 556 = 2000. The last part is short of a
        // block and may need the flush to leave.
        sender.PutLevelBlock(2000, levels.data());
        sender.FlushLevelBlocks();
        std::vector<int> counts;
        for (const Decoded& d : peer.take()) {
            counts.push_back(d.count);
            EXPECT_EQ(d.tag, 601);
            EXPECT_EQ(d.length, 8 + 2 * d.count);
            EXPECT_EQ(d.data.size(), 2u * d.count);
        }
        EXPECT_EQ(counts, (std::vector<int>{30, 722, 722, 556}));
    });
}

// ---- Audio ----

TEST_F(UdpTraceSenderTest, AudioLeavesOnceABlockHoldsMoreThan455Bytes) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::audio, 0);
        std::vector<std::uint8_t> gsm(65, 0x5A);
        std::vector<int> callsSent;
        for (int call = 1; call <= 9; ++call) {
            // Seven calls collect 7 times 65 = 455 bytes, which is not more than the limit. The
            // eighth makes 520 and sends; the ninth begins a new block that stays unsent.
            sender.SendAudio(13, 65, gsm.data(), 65);
            if (!peer.take().empty()) callsSent.push_back(call);
        }
        EXPECT_EQ(callsSent, (std::vector<int>{8})) << "7 blocks are only 455 bytes";
        std::vector<std::uint8_t> samples(200);
        for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = static_cast<std::uint8_t>(n);
        callsSent.clear();
        for (int call = 1; call <= 3; ++call) {
            // The first call changes the mode, so the waiting 65 bytes must go before the new
            // samples are stored. The block then grows by 200 bytes a call, to 400 on the second
            // and 600 on the third, where it leaves.
            sender.SendAudio(6, 2, samples.data(), 200);
            for (const Decoded& d : peer.take()) {
                // Counts only datagrams whose selector has the audio bit, so others sent during
                // the change of mode don't disturb the list.
                if (d.selector & kAudioBit) callsSent.push_back(call);
            }
        }
        EXPECT_EQ(callsSent, (std::vector<int>{1, 3})) << "the mode change sends the GSM block; 600 bytes leave";
        sender.SendAudio(0, 0, nullptr, 0);
        const std::vector<Decoded> end = peer.take();
        ASSERT_FALSE(end.empty());
        // Audio that has ended is announced by a datagram of its own, with count 0 and the audio
        // bit cleared.
        EXPECT_EQ((std::vector<std::uint32_t>{end.back().tag, end.back().count, end.back().selector & kAudioBit}),
                  (std::vector<std::uint32_t>{401, 0, 0}));
    });
}

TEST_F(UdpTraceSenderTest, SwappedAudioIsACopyAndTheCallersSamplesStay) {
    Peer peer;
    withSender([&](CUdpTraceSender& sender) {
        subscribe(sender, peer.port(), UdpTraceTag::audio, kSwap);
        // 480 bytes exceed the 455 byte limit, so a single call sends them.
        std::vector<std::uint8_t> samples(480);
        for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = static_cast<std::uint8_t>(n);
        const std::vector<std::uint8_t> original = samples;
        sender.SendAudio(6, 2, samples.data(), static_cast<std::uint32_t>(samples.size()));
        EXPECT_EQ(samples, original);
        const std::vector<Decoded> got = peer.take();
        ASSERT_EQ(got.size(), 1u);
        // The count is in frames, not bytes: 480 bytes in frames of 2.
        EXPECT_EQ(got[0].count, 240);
        // The bytes of each 16-bit sample change places, 0 1 2 3 into 1 0 3 2, in the datagram
        // only.
        EXPECT_EQ((std::vector<std::uint8_t>(got[0].data.begin(), got[0].data.begin() + 4)),
                  (std::vector<std::uint8_t>{1, 0, 3, 2}));
    });
}

// ---- Sockets and the system that opened them ----

// Runs `work` in a process of a system of its own, which ends with it.
void inSystemOfItsOwn(const std::function<void()>& work) {
    // The kernel is local, so the system and what belongs to it end when this function returns.
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    const ose::PROCESS process = ose::create_process(ose::ProcessType::prioritized, "work", [&] {
        work();
        // Makes run() return once the work is done; without it the kernel would go on after the
        // process had finished.
        ose::host::request_exit(0);
    }, 8192, 10);
    ose::start(process);
    kernel.run();
}

// The stack closes a system's sockets when it ends; a sender that outlives
// its system (the receiver object of the last start is deleted at the
// next) must not close, by number, sockets that the next start was given.
TEST(UdpTraceSenderSystemTest, ASenderNeverClosesTheSocketsOfALaterSystem) {
    Peer peer;
    // Created outside any system and without a device, so it can outlive the first system and be
    // deleted in the second.
    auto sender = std::make_unique<CUdpTraceSender>(nullptr);
    net::Socket opened = net::kNoSocket;
    inSystemOfItsOwn([&] {
        receiver::StatusRecord status{};
        sender->SetDestination(subscription(kLoopback, peer.port(), true, UdpTraceTag::audio), status);
        sender->SendAudio(0, 0, nullptr, 0);
        // Remembered while the system still runs; after its end SocketOf can no longer tell.
        opened = sender->SocketOf(1);
    });
    // Makes sure a socket really was opened, as the check for kNoSocket further down would
    // otherwise pass for the wrong reason.
    ASSERT_NE(opened, net::kNoSocket);
    EXPECT_EQ(peer.take().size(), 1u);
    EXPECT_EQ(sender->SocketOf(1), net::kNoSocket) << "gone with its system";

    bool laterSocketOpen = false;
    inSystemOfItsOwn([&] {
        // The new system may hand out the same number the sender once had. This socket is opened
        // before the sender is deleted, so a close by the old number would hit it.
        const net::Socket later = net::socket(net::kFamilyInternet, net::kTypeDatagram, 0);
        sender.reset();
        // Closing succeeds only if the socket is still open, so a result of 0 shows that the
        // destructor left it alone.
        laterSocketOpen = net::close(later) == 0;
    });
    EXPECT_TRUE(laterSocketOpen);
}

}  // namespace udp_trace_sender_test
}  // namespace remote::testing
