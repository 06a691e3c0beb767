#pragma once
// A PPP peer on the far end of a simulated serial line, written from the
// framing and packet formats of RFC 1662 and RFC 1661 alone (a bitwise
// check sequence, its own stuffing), so that the link is checked against
// an independent reading. The test scripts what the peer sends; the peer
// records every frame the link put on the line.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/board/processor/channels/scc_uart_channel.h"
#include "platform/ose/ose.h"
#include "tests/links/channel/channel_fixture.h"

namespace links::ppp::testing {

using Bytes = std::vector<std::uint8_t>;

// RFC 1662's FCS-16, one bit at a time.
inline std::uint16_t peerFcs(const Bytes& bytes) {
    std::uint16_t fcs = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        fcs ^= byte;
        for (int bit = 0; bit < 8; ++bit) fcs = static_cast<std::uint16_t>((fcs & 1) != 0 ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
    }
    return fcs;
}

inline Bytes peerFrame(const Bytes& frame, std::uint32_t accm = 0xFFFFFFFF) {
    Bytes content = frame;
    const auto fcs = static_cast<std::uint16_t>(~peerFcs(frame));
    content.push_back(static_cast<std::uint8_t>(fcs & 0xFF));
    content.push_back(static_cast<std::uint8_t>(fcs >> 8));
    Bytes line{0x7E};
    for (const std::uint8_t byte : content) {
        if (byte == 0x7E || byte == 0x7D || (byte < 0x20 && ((accm >> byte) & 1) != 0)) {
            line.push_back(0x7D);
            line.push_back(static_cast<std::uint8_t>(byte ^ 0x20));
        } else {
            line.push_back(byte);
        }
    }
    line.push_back(0x7E);
    return line;
}

struct Packet {
    std::uint16_t protocol = 0;
    std::uint8_t code = 0;
    std::uint8_t id = 0;
    Bytes data;  // after the length field, as long as the length says
    Bytes raw;   // the frame as it was on the line, flags included
};

inline Bytes be16(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
inline Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes textBytes(const std::string& text) { return {text.begin(), text.end()}; }

// A control packet in its frame: FF 03, protocol, code, id, length, data.
inline Bytes controlFrame(std::uint16_t protocol, std::uint8_t code, std::uint8_t id, const Bytes& data) {
    return Bytes{0xFF, 0x03} + be16(protocol) + Bytes{code, id} + be16(static_cast<std::uint16_t>(data.size() + 4)) + data;
}

class ScriptedPeer {
public:
    ScriptedPeer(board::SccUartChannel& channel, links::channel::testing::RecordingLine& line)
        : channel_(channel), line_(line) {}

    // Puts `frame` on the line (stuffed with `accm`), as the peer's bytes
    // arrive: until the channel has taken them all.
    void sendFrame(const Bytes& frame, std::uint32_t accm = 0xFFFFFFFF) { sendRaw(peerFrame(frame, accm)); }
    void sendRaw(const Bytes& bytes) { sendPieces(bytes, {}, 0); }
    // Puts `bytes` on the line in the pieces that `cuts` (ascending
    // offsets into them) make, `pauseMs` apart: each piece reaches the
    // channel as one batch, as a pseudo-terminal hands over one write.
    void sendPieces(const Bytes& bytes, const std::vector<std::size_t>& cuts, ose::OSTIME pauseMs) {
        std::size_t from = 0;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
            if (i > 0 && pauseMs > 0) ose::delay(pauseMs);
            while (from < to) {
                from += channel_.receive({bytes.data() + from, to - from});
                if (from < to) ose::delay(1);
            }
        }
        ose::delay(5);
    }
    void send(std::uint16_t protocol, std::uint8_t code, std::uint8_t id, const Bytes& data) {
        sendFrame(controlFrame(protocol, code, id, data));
    }

    // The next packet of `protocol` (and `code`, unless 0) the link sends
    // within `waitMs` of virtual time; packets of others are skipped.
    std::optional<Packet> await(std::uint16_t protocol, std::uint8_t code = 0, ose::OSTIME waitMs = 4000) {
        for (ose::OSTIME waited = 0;; waited += 10) {
            collect();
            while (next_ < packets.size()) {
                const Packet& p = packets[next_++];
                if (p.protocol == protocol && (code == 0 || p.code == code)) return p;
            }
            if (waited >= waitMs) return std::nullopt;
            ose::delay(10);
        }
    }
    // Everything the link sends within `waitMs`, from now.
    std::vector<Packet> drain(ose::OSTIME waitMs) {
        ose::delay(waitMs);
        collect();
        std::vector<Packet> rest(packets.begin() + static_cast<std::ptrdiff_t>(next_), packets.end());
        next_ = packets.size();
        return rest;
    }

    std::vector<Packet> packets;  // every sound frame the link sent
    std::size_t badFrames = 0;
    // The control characters the peer drops when they come unescaped; none
    // unless a test asks for a peer as strict as the RFC lets it be.
    std::uint32_t receiveAccm = 0;

private:
    void collect() {
        const std::string& sent = line_.sent;
        for (; seen_ < sent.size(); ++seen_) {
            const auto byte = static_cast<std::uint8_t>(sent[seen_]);
            if (byte < 0x20 && ((receiveAccm >> byte) & 1) != 0) continue;  // RFC 1662 4.2: line noise
            if (byte != 0x7E) {
                raw_.push_back(byte);
                continue;
            }
            if (!raw_.empty()) finishFrame();
            raw_.clear();
        }
    }
    void finishFrame() {
        Bytes frame;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            if (raw_[i] == 0x7D && i + 1 < raw_.size()) {
                frame.push_back(static_cast<std::uint8_t>(raw_[++i] ^ 0x20));
            } else {
                frame.push_back(raw_[i]);
            }
        }
        if (frame.size() < 8 || peerFcs(frame) != 0xF0B8 || frame[0] != 0xFF || frame[1] != 0x03) {
            ++badFrames;
            return;
        }
        frame.resize(frame.size() - 2);
        Packet p;
        p.protocol = static_cast<std::uint16_t>(frame[2] << 8 | frame[3]);
        p.raw = Bytes{0x7E} + raw_ + Bytes{0x7E};
        if (p.protocol != 0x0021 && frame.size() >= 8) {
            p.code = frame[4];
            p.id = frame[5];
            const std::size_t length = static_cast<std::size_t>(frame[6] << 8 | frame[7]);
            p.data.assign(frame.begin() + 8, frame.begin() + static_cast<std::ptrdiff_t>(std::min(frame.size(), 4 + length)));
        } else {
            p.data.assign(frame.begin() + 4, frame.end());
        }
        packets.push_back(std::move(p));
    }

    board::SccUartChannel& channel_;
    links::channel::testing::RecordingLine& line_;
    std::size_t seen_ = 0;
    std::size_t next_ = 0;
    Bytes raw_;
};

}  // namespace links::ppp::testing
