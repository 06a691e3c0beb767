/*
 * Gives the optional port operations their default answers: apart from Spare2, which reports ok,
 * an operation that a port does not override returns notSupported and touches no hardware, so
 * callers must look at the result.
 */
#include "modules/buses/bus_port.h"

namespace modules {

std::uint32_t CBusPort::EnableInterrupt(std::int32_t) { return PortResult::notSupported; }
std::uint32_t CBusPort::GetInterruptEnable(std::uint32_t*) { return PortResult::notSupported; }
std::uint32_t CBusPort::Spare1() { return PortResult::notSupported; }
std::uint32_t CBusPort::SetInterruptCallback(InterruptCallback) { return PortResult::notSupported; }
std::uint32_t CBusPort::Reset() { return PortResult::notSupported; }
// Every port of the board leaves Spare2 without effect.
std::uint32_t CBusPort::Spare2() { return PortResult::ok; }
std::uint32_t CBusPort::ResetDevice(std::int32_t) { return PortResult::notSupported; }
std::uint32_t CBusPort::SetClock(std::uint32_t) { return PortResult::notSupported; }

}  // namespace modules
