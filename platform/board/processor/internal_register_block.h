#pragma once
// The processor's internal register block at 0xF0000000 (16 KB): the
// communication processor's registers, its dual-port RAM, the port pins,
// the timers and the clock and chip-select registers. The block behaves as
// memory; the peripherals modelled behind it attach to the addresses they
// serve and are told of each access there, so they can answer a read or act
// on a write. Several peripherals may serve one address (the communication
// processor's command register serves every channel); each is told once, in
// the order they attached.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/board/bus/register_space.h"
#include "platform/byteorder/byte_order.h"

namespace board {

class InternalRegisterBlock final : public RegisterSpace {
public:
    static constexpr Address kBase = 0xF0000000;
    static constexpr std::uint32_t kSize = 0x4000;

    class Peripheral {
    public:
        virtual ~Peripheral() = default;
        // Before the block answers a read: the peripheral may poke the value.
        virtual void beforeRead(Address address) { static_cast<void>(address); }
        // Whether beforeRead does anything: reads where no peripheral
        // answers them are not told.
        virtual bool answersReads() const { return false; }
        // After the block has stored a write.
        virtual void afterWrite(Address address) = 0;
    };

    // The peripheral serves offsets first..last (inclusive, from kBase) and
    // must outlive the block.
    void attach(std::uint32_t first, std::uint32_t last, Peripheral& peripheral);
    // Moves the peripheral's attachment first..last to newFirst..newLast; a
    // peripheral may do so while it is told of an access.
    void moveAttachment(Peripheral& peripheral, std::uint32_t first, std::uint32_t last, std::uint32_t newFirst,
                        std::uint32_t newLast);

    // Whether a peripheral is told of accesses at `offset`.
    bool attended(std::uint32_t offset) const { return offset < kSize && marked(attended_, offset); }

    // The models' own view, without telling any peripheral.
    // Words, the models' usual access, are taken here without a call.
    std::uint32_t peek(std::uint32_t offset, unsigned width) const {
        if (width == 16 && offset + 2 <= kSize) return byteorder::load_be16(memory_.data() + offset);
        return peekBytes(offset, width);
    }
    // `count` big-endian words from `offset` on, all within the block.
    void peekWords(std::uint32_t offset, std::uint16_t* words, std::size_t count) const {
        const std::uint8_t* bytes = memory_.data() + offset;
        for (std::size_t i = 0; i < count; ++i) {
            words[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        }
    }
    void poke(std::uint32_t offset, unsigned width, std::uint32_t value) {
        if (width == 16 && offset + 2 <= kSize) {
            return byteorder::store_be16(memory_.data() + offset, static_cast<std::uint16_t>(value));
        }
        pokeBytes(offset, width, value);
    }

    std::uint8_t read8(Address address) override;
    std::uint16_t read16(Address address) override;
    std::uint32_t read32(Address address) override;
    void write8(Address address, std::uint8_t value) override;
    void write16(Address address, std::uint16_t value) override;
    void write32(Address address, std::uint32_t value) override;
    void readBlock16(Address address, std::uint16_t* words, std::size_t count) override;
    void writeBlock16(Address address, const std::uint16_t* words, std::size_t count) override;

private:
    struct Attachment {
        std::uint32_t first;
        std::uint32_t last;
        Peripheral* peripheral;
        // An earlier attachment of the same peripheral overlaps this one.
        bool overlapsEarlier;
    };

    std::uint32_t peekBytes(std::uint32_t offset, unsigned width) const;
    void pokeBytes(std::uint32_t offset, unsigned width, std::uint32_t value);
    // A bit for each byte of the block.
    using ByteMarks = std::array<std::uint64_t, kSize / 64>;

    void markAttended();
    static bool marked(const ByteMarks& marks, std::uint32_t offset);
    bool anyAttended(std::uint32_t offset, std::uint32_t bytes) const;
    std::uint32_t offsetOf(Address address, unsigned width) const;
    // The offset of a block of `count` words that no peripheral serves, or
    // nothing: such a block is moved word by word through the peripherals.
    std::optional<std::uint32_t> unattendedBlock(Address address, std::size_t count) const;
    template <typename Tell>
    void tellPeripheralsAt(std::uint32_t offset, Tell tell) const;
    template <typename Tell>
    void tellAttachmentsFrom(std::size_t from, std::uint32_t offset, Tell tell) const;
    bool toldBefore(std::size_t index, std::uint32_t offset) const;
    void indexAttachments();
    std::uint32_t read(Address address, unsigned width);
    void write(Address address, unsigned width, std::uint32_t value);

    std::array<std::uint8_t, kSize> memory_{};
    std::vector<Attachment> attachments_;
    // The bytes that a peripheral serves, and those where one answers reads.
    ByteMarks attended_{};
    ByteMarks answered_{};
    // The attachments to tell of an access at each offset, in order, each
    // peripheral once: those of offset n are tellAt_[tellFrom_[n]] up to
    // tellAt_[tellFrom_[n + 1]]. Rebuilt, and counted, on every change.
    std::vector<std::uint32_t> tellFrom_;
    std::vector<std::uint32_t> tellAt_;
    std::uint64_t attachmentChanges_ = 0;
};

}  // namespace board
