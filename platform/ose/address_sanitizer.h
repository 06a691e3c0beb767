#pragma once
// What AddressSanitizer must be told of the memory that the kernel manages
// itself (process stacks, pooled signal buffers); without it, nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define OSE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(OSE_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ose::detail {

// Memory that nothing may touch until it is handed out again.
inline void mark_unusable(void* memory, std::size_t bytes) {
#if defined(OSE_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#else
    static_cast<void>(memory);
    static_cast<void>(bytes);
#endif
}

inline void mark_usable(void* memory, std::size_t bytes) {
#if defined(OSE_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
    static_cast<void>(memory);
    static_cast<void>(bytes);
#endif
}

}  // namespace ose::detail
