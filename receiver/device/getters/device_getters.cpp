// The receiver object's getters and the synchronous read behind them. A
// getter never keeps a copy: it reads the parameter store every time, and
// only in the receiver object's process. Called there it reads at once;
// called in any other process it sends SIG_PARAM_REQUEST and waits until
// the receiver object's process has read the value into the caller's own
// variable and handed the request back. A read the store refuses (and
// reports itself) leaves the result 0.

#include <algorithm>
#include <cstring>
#include <vector>

#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"

namespace receiver {

namespace {

constexpr StatusRecord kBadIndex{kDataOutOfRange, 0, 0};

}  // namespace

void CDevice::readElements(std::int16_t parameter, std::int16_t first, std::int16_t count, void* result,
                           std::uint16_t bytes) const {
    std::memset(result, 0, bytes);
    if (inOwnerProcess()) {
        paramdb::ValueDescriptor read{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count), nullptr,
                                      static_cast<std::uint8_t*>(result), bytes, 0};
        paramdb::userbase_getValue(parameter, kernel::argumentOf(&read));
        return;
    }
    auto* request = NewMessage<CGetValueRequest>(static_cast<std::uint32_t>(parameter), result, bytes, first, count,
                                                 nullptr);
    // Calling hands the request to the object's process; it changes nothing
    // of the object.
    const_cast<CDevice*>(this)->Call(request);
    DeleteMessage(request);
}

bool CDevice::readCheckedElement(std::int16_t parameter, std::int16_t element, StatusRecord* status, void* result,
                                 std::uint16_t bytes) const {
    if (status != nullptr && CheckRange(parameter, nullptr, element) != RangeCheck::accepted) {
        *status = kBadIndex;
        return false;
    }
    readElement(parameter, element, result, bytes);
    return true;
}

// The answer side of SIG_PARAM_REQUEST, in the receiver object's process:
// the store writes straight into the caller's variable, and the attribute
// code, when asked for, is the mapped attribute byte of the first element.
void CDevice::answerParameterRequest(CGenericMessage* message) const {
    auto* request = static_cast<CGetValueRequest*>(message);
    std::vector<std::uint8_t> attributes(request->attributeCode != nullptr ? std::max<std::int16_t>(request->count, 1)
                                                                           : 0);
    paramdb::ValueDescriptor read{static_cast<std::uint16_t>(request->first),
                                  static_cast<std::uint16_t>(request->count),
                                  attributes.empty() ? nullptr : attributes.data(),
                                  static_cast<std::uint8_t*>(request->result),
                                  static_cast<std::uint16_t>(request->size & 0xFFFF),
                                  0};
    paramdb::userbase_getValue(static_cast<std::int16_t>(request->parameter), kernel::argumentOf(&read));
    if (request->attributeCode == nullptr) return;
    if (const std::optional<std::int16_t> code = AttributeCodeOf(attributes[0])) *request->attributeCode = *code;
}

void CDevice::GetModuleStatuses(std::span<std::int16_t> states) const {
    constexpr std::size_t kModuleTypes = 20;
    const std::size_t count = std::min(states.size(), kModuleTypes);
    readElements(PAR_MODULE_STATUS, 0, static_cast<std::int16_t>(count), states.data(),
                 static_cast<std::uint16_t>(count * sizeof(std::int16_t)));
}

#define DEVICE_DEFINE_GET_16(Name, Parameter) \
    std::int32_t CDevice::Name() const { return readValue<std::int16_t>(Parameter); }
DEVICE_GETTERS_16(DEVICE_DEFINE_GET_16)

#define DEVICE_DEFINE_GET_32(Name, Parameter, Type) \
    Type CDevice::Name() const { return readValue<Type>(Parameter); }
DEVICE_GETTERS_32(DEVICE_DEFINE_GET_32)

#define DEVICE_DEFINE_GET_16_ELEMENT(Name, Parameter)                                   \
    std::int32_t CDevice::Name(std::int16_t element, StatusRecord* status) const {      \
        std::int16_t value = 0;                                                         \
        readCheckedElement(Parameter, element, status, &value, sizeof value);           \
        return value;                                                                   \
    }
DEVICE_GETTERS_16_ELEMENT(DEVICE_DEFINE_GET_16_ELEMENT)

#define DEVICE_DEFINE_GET_32_ELEMENT(Name, Parameter, Type)                     \
    Type CDevice::Name(std::int16_t element, StatusRecord* status) const {      \
        Type value = 0;                                                         \
        readCheckedElement(Parameter, element, status, &value, sizeof value);   \
        return value;                                                           \
    }
DEVICE_GETTERS_32_ELEMENT(DEVICE_DEFINE_GET_32_ELEMENT)

#define DEVICE_DEFINE_GET_OCTET(Name, Parameter) \
    std::int32_t CDevice::Name(std::int16_t element) const { return readValue<std::int16_t>(Parameter, element); }
DEVICE_GETTERS_OCTET(DEVICE_DEFINE_GET_OCTET)

#define DEVICE_DEFINE_GET_TEXT_ELEMENT(Name, Parameter, Bytes)                                      \
    void CDevice::Name(char* destination, std::int16_t element, StatusRecord* status) const {       \
        readCheckedElement(Parameter, element, status, destination, Bytes);                         \
    }
DEVICE_GETTERS_TEXT_ELEMENT(DEVICE_DEFINE_GET_TEXT_ELEMENT)

#define DEVICE_DEFINE_GET_TEXT(Name, Parameter, Bytes) \
    void CDevice::Name(char* destination) const { readElement(Parameter, 0, destination, Bytes); }
DEVICE_GETTERS_TEXT(DEVICE_DEFINE_GET_TEXT)

}  // namespace receiver
