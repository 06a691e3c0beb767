#pragma once
// What the receiver object takes from the remote control, which lies above
// it: the session factory that makes a listener object for a new remote
// connection, the UDP trace sender that the receiver object owns, and the
// parser's enumeration of the demodulation names. The remote control hands
// them over at start-up through SetRemoteControlLinks; until then no
// remote session can be made and the receiver object has no trace sender.

#include <array>
#include <cstdint>

#include "receiver/listener/receiver_listener.h"

namespace receiver {

class CDevice;

// One entry of the parser's character-data enumerations; a list ends with
// an empty name.
struct ScpiEnumEntry {
    char name[13];
    std::int32_t value;
    std::uint8_t group;
};

// Session kinds of CreateRemoteSession.
namespace SessionKind {
inline constexpr std::uint32_t serial = 1;
inline constexpr std::uint32_t network = 4;
}  // namespace SessionKind

// A remote session as the receiver object starts it: a listener whose
// first operation after the interface's starts the session on its
// connection, with the receiver object, its slot and the six session
// arguments the connection was handed over with.
class CRemoteSession : public CReceiverListener {
public:
    virtual void Init(CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) = 0;
};

// The UDP trace sender as the receiver object drives it.
class CUdpTraceSender {
public:
    virtual ~CUdpTraceSender() = default;
    // Names a demodulation value 0..6 after the entry's first 8 characters.
    virtual void SetDemodulationName(std::int32_t demodulation, const ScpiEnumEntry& entry) = 0;
    // Sets destination 0.
    virtual void SetDefaultDestination(std::uint32_t address, std::int16_t port, std::uint32_t tagMask,
                                       std::uint32_t flagMask) = 0;
};

struct RemoteControlLinks {
    // A new, unstarted session of a kind; null for a kind the factory
    // does not know.
    CRemoteSession* (*createSession)(std::uint32_t kind);
    // The trace sender of the receiver object.
    CUdpTraceSender* (*createTraceSender)(CDevice& device);
    // The demodulation modes' enumeration, ended by an empty name.
    const ScpiEnumEntry* demodulationNames;
};

void SetRemoteControlLinks(const RemoteControlLinks& links);
const RemoteControlLinks& GetRemoteControlLinks();

// A new session of the kind, or null.
CRemoteSession* CreateRemoteSession(std::uint32_t kind);

}  // namespace receiver
