/*
 * Turns routine pointers into small 32-bit handles and back. enter and look share one table made
 * on first use; entries are only appended, which keeps earlier handles right. The variant
 * remembers each routine's type, so a handle resolves only through the PppHookOf overload of its
 * own kind.
 */
#include "links/ppp/ppp_hooks.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace links::ppp {
namespace ppp_hooks_detail {

using Hook = std::variant<PppOpenHook, PppFrameTap, PppBufferReturn>;

std::vector<Hook>& table() {
    static std::vector<Hook> hooks;
    return hooks;
}

// Handle n names entry n - 1.
std::uint32_t enter(const Hook& hook) {
    std::vector<Hook>& hooks = table();
    const auto found = std::find(hooks.begin(), hooks.end(), hook);
    // Index 0 becomes handle 1, which leaves 0 free for kNoHook.
    if (found != hooks.end()) return static_cast<std::uint32_t>(found - hooks.begin()) + 1;
    hooks.push_back(hook);
    return static_cast<std::uint32_t>(hooks.size());
}

template <typename Routine>
bool look(std::uint32_t handle, Routine& routine) {
    // Cleared first, so the caller gets nullptr on the failing paths too.
    routine = nullptr;
    if (handle == kNoHook) return true;
    const std::vector<Hook>& hooks = table();
    if (handle > hooks.size()) return false;
    const Routine* entered = std::get_if<Routine>(&hooks[handle - 1]);
    if (entered == nullptr) return false;
    routine = *entered;
    return true;
}

}  // namespace ppp_hooks_detail

std::uint32_t PppHookHandle(PppOpenHook hook) { return ppp_hooks_detail::enter(hook); }
std::uint32_t PppHookHandle(PppFrameTap tap) { return ppp_hooks_detail::enter(tap); }
std::uint32_t PppHookHandle(PppBufferReturn hook) { return ppp_hooks_detail::enter(hook); }

bool PppHookOf(std::uint32_t handle, PppOpenHook& hook) { return ppp_hooks_detail::look(handle, hook); }
bool PppHookOf(std::uint32_t handle, PppFrameTap& tap) { return ppp_hooks_detail::look(handle, tap); }
bool PppHookOf(std::uint32_t handle, PppBufferReturn& hook) { return ppp_hooks_detail::look(handle, hook); }

}  // namespace links::ppp
