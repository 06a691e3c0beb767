#pragma once
// A receiver listener that writes down every interface operation it hears:
// the operation's name (followed by a blank and the text for a text
// operation), its number arguments in order (a mode byte as its value or
// -1 without one, a status record as its three fields) and its sender.
// Result addresses and data blocks are not written down.

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "receiver/listener/receiver_listener.h"

namespace receiver::testing {

// One operation as a listener heard it.
struct Heard {
    std::string operation;
    std::vector<std::int64_t> values;
    const CReceiverListener* sender;

    bool operator==(const Heard&) const = default;
};

// Test failures show an operation as its name, values and sender.
inline void PrintTo(const Heard& heard, std::ostream* out) {
    *out << heard.operation << " (";
    for (const std::int64_t value : heard.values) *out << value << " ";
    *out << "from " << static_cast<const void*>(heard.sender) << ")";
}

namespace recording {

// A text is read up to its zero or its parameter's fixed size, whichever
// comes first: the receiver passes texts that fill their size unended.
inline std::size_t textBytesOf(const std::string& operation) {
    static const std::map<std::string, std::size_t> sizes{
        {"SetNoticeText", 40},         {"SetSoftwareVersions", 30},   {"SetSerialNumber", 20},
        {"SetKeyboardLockLabel", 35},  {"SetDisplayDisableLabel", 25}, {"SetModeName", 25},
        {"SetAntennaNames", 14}};
    const auto size = sizes.find(operation);
    return size != sizes.end() ? size->second : 0;
}
inline void note(Heard& heard, const char* text) {
    heard.operation += " " + std::string(text, strnlen(text, textBytesOf(heard.operation)));
}
inline void note(Heard& heard, CReceiverListener* sender) { heard.sender = sender; }
inline void note(Heard& heard, std::uint8_t* mode) { heard.values.push_back(mode != nullptr ? *mode : -1); }
inline void note(Heard&, std::int16_t*) {}
inline void note(Heard&, const std::uint8_t*) {}
inline void note(Heard& heard, const StatusRecord& status) {
    heard.values.insert(heard.values.end(), {status.errorIndex, status.userText, status.value});
}
template <typename T>
    requires std::is_integral_v<T>
void note(Heard& heard, T value) {
    heard.values.push_back(static_cast<std::int64_t>(value));
}

}  // namespace recording

// Names the parameters of an operation's type list p1, p2, ...
#define RECORDING_COUNT(...) RECORDING_COUNT_(__VA_ARGS__, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define RECORDING_COUNT_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, N, ...) N
#define RECORDING_CAT(a, b) RECORDING_CAT_(a, b)
#define RECORDING_CAT_(a, b) a##b
#define RECORDING_PARAMETERS(...) RECORDING_CAT(RECORDING_P, RECORDING_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define RECORDING_NAMES(...) RECORDING_CAT(RECORDING_N, RECORDING_COUNT(__VA_ARGS__))
#define RECORDING_P1(a) a p1
#define RECORDING_P2(a, b) RECORDING_P1(a), b p2
#define RECORDING_P3(a, b, c) RECORDING_P2(a, b), c p3
#define RECORDING_P4(a, b, c, d) RECORDING_P3(a, b, c), d p4
#define RECORDING_P5(a, b, c, d, e) RECORDING_P4(a, b, c, d), e p5
#define RECORDING_P6(a, b, c, d, e, f) RECORDING_P5(a, b, c, d, e), f p6
#define RECORDING_P7(a, b, c, d, e, f, g) RECORDING_P6(a, b, c, d, e, f), g p7
#define RECORDING_P8(a, b, c, d, e, f, g, h) RECORDING_P7(a, b, c, d, e, f, g), h p8
#define RECORDING_P9(a, b, c, d, e, f, g, h, i) RECORDING_P8(a, b, c, d, e, f, g, h), i p9
#define RECORDING_P10(a, b, c, d, e, f, g, h, i, j) RECORDING_P9(a, b, c, d, e, f, g, h, i), j p10
#define RECORDING_P11(a, b, c, d, e, f, g, h, i, j, k) RECORDING_P10(a, b, c, d, e, f, g, h, i, j), k p11
#define RECORDING_N1 p1
#define RECORDING_N2 RECORDING_N1, p2
#define RECORDING_N3 RECORDING_N2, p3
#define RECORDING_N4 RECORDING_N3, p4
#define RECORDING_N5 RECORDING_N4, p5
#define RECORDING_N6 RECORDING_N5, p6
#define RECORDING_N7 RECORDING_N6, p7
#define RECORDING_N8 RECORDING_N7, p8
#define RECORDING_N9 RECORDING_N8, p9
#define RECORDING_N10 RECORDING_N9, p10
#define RECORDING_N11 RECORDING_N10, p11

#define RECORDING_OPERATION(Return, Name, Arguments)            \
    Return Name(RECORDING_PARAMETERS Arguments) override {      \
        hear(#Name, RECORDING_NAMES Arguments);                 \
        return Return();                                        \
    }

// Writes down every operation on top of Base (a CReceiverListener whose
// operations may be abstract).
template <typename Base>
class Recording : public Base {
public:
    RECEIVER_LISTENER_OPERATIONS(RECORDING_OPERATION)

    // The operations heard, without those named in `ignored`.
    std::vector<Heard> heardWithout(const std::vector<std::string>& ignored) const {
        std::vector<Heard> kept;
        for (const Heard& h : heard) {
            bool skip = false;
            for (const std::string& name : ignored) skip = skip || h.operation.rfind(name, 0) == 0;
            if (!skip) kept.push_back(h);
        }
        return kept;
    }
    // The names of the operations heard, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const Heard& h : heard) list.push_back(h.operation);
        return list;
    }

    std::vector<Heard> heard;

private:
    template <typename... Arguments>
    void hear(const char* name, Arguments&&... arguments) {
        Heard h{name, {}, nullptr};
        (recording::note(h, arguments), ...);
        heard.push_back(h);
    }
};

}  // namespace receiver::testing
