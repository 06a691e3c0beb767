#pragma once
// The BIOS registry of the kernel: device drivers install an entry function
// under a registration name; clients open the name and invoke the entry with
// a request code and up to six argument words, which the entry answers with
// one word.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace ose {

// A request code, an argument or an answer: wide enough for an address.
using BiosWord = std::uintptr_t;
inline constexpr std::size_t bios_argument_words = 6;
using BiosArguments = std::array<BiosWord, bios_argument_words>;
using BiosEntry = std::function<BiosWord(BiosWord request, const BiosArguments& words)>;

// What an entry answers to a request that nothing serves, and what an
// invocation through a handle answers when its entry is gone.
inline constexpr BiosWord bios_unknown_request = ~BiosWord{0};

struct BiosRegistration;
using BiosHandle = const BiosRegistration*;

// Makes `entry` callable under `name`, in place of an earlier entry of that
// name; `argument` is kept with the registration. Answers 0.
BiosWord biosInstall(const char* name, BiosEntry entry, BiosWord argument);

// The handle of the entry installed under `name`; nullptr when there is none.
BiosHandle biosOpen(const char* name);

// Calls the entry behind `handle` with the request and the words (missing
// words are 0) and answers its result.
BiosWord biosInvoke(BiosHandle handle, BiosWord request, std::initializer_list<BiosWord> words = {});

}  // namespace ose

namespace ose::host {

// Takes a device model's entry out of the registry when the model goes away;
// handles opened before then answer bios_unknown_request.
void bios_uninstall(const char* name);

}  // namespace ose::host
