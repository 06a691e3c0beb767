/*
 * Copies bytes one at a time between a request's buffer and the battery RAM on an attached bus. A
 * caller picks the read or write routine through the lookup function and passes it a request; both
 * routines run the same check before touching the bus. The bus pointer is shared by both, so
 * attaching must come first, and until then requests are refused.
 */
#include "kernel/drivers/nonvolatile_memory_access.h"

#include <array>

namespace kernel {

namespace {

constexpr OperationName kWriteName{"NVL_MEMO", "Nvllib - Write_memory_mapped"};

board::RegisterSpace* attachedMemory = nullptr;

// Answers 0 or the code of a request the memory-mapped routines cannot serve.
Result checkRequest(Instance instance, Argument argument, Result refused) {
    // The order matters: the argument is compared with kNoArgument before it is read as a request.
    if (instance != kWholeModule) {
        return NvllibCode::badInstance;
    }
    if (argument == kNoArgument) {
        return NvllibCode::noRequest;
    }
    const NvlRequest& request = recordAt<const NvlRequest>(argument);
    const bool served = request.memoryType == kMemoryMapped && request.address != kNoMemoryAddress &&
                        attachedMemory != nullptr;
    return served ? kDone : refused;
}

board::Address busAddress(const NvlRequest& request, std::uint32_t index) {
    // For example, address 0x1000, offset 0x20 and index 3 reach bus address 0x1023.
    return request.address + request.offset + index;
}

}  // namespace

Method nvllib_getRoutine(std::uint32_t memoryType, std::uint8_t operation) {
    static constexpr std::array<Method, 2> routines{nvllib_read_memory_mapped, nvllib_write_memory_mapped};
    // The type is only range-checked here; a routine for type 0 or 2 is handed out and refuses
    // when called.
    if (memoryType >= kMemoryTypes || operation >= routines.size()) {
        return nullptr;
    }
    return routines[operation];
}

Result nvllib_read_memory_mapped(Instance instance, Argument argument) {
    if (const Result failure = checkRequest(instance, argument, NvllibCode::readRefused); failure != kDone) {
        return failure;
    }
    const NvlRequest& request = recordAt<const NvlRequest>(argument);
    for (std::uint32_t i = 0; i < request.length; ++i) {
        request.buffer[i] = attachedMemory->read8(busAddress(request, i));
    }
    return kDone;
}

Result nvllib_write_memory_mapped(Instance instance, Argument argument) {
    if (const Result failure = checkRequest(instance, argument, NvllibCode::writeRefused); failure != kDone) {
        return report(failure, kWriteName, instance, argument);
    }
    const NvlRequest& request = recordAt<const NvlRequest>(argument);
    // A length of 0 passes the check, writes nothing and still answers kDone.
    for (std::uint32_t i = 0; i < request.length; ++i) {
        attachedMemory->write8(busAddress(request, i), request.buffer[i]);
    }
    return kDone;
}

void nvllib_attachMemory(board::RegisterSpace* memory) { attachedMemory = memory; }

}  // namespace kernel
