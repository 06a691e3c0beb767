#pragma once
// The state that the operations of Notice share.

#include <array>
#include <cstdint>

#include "input/notice/notice.h"
#include "input/notice/notice_tables.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"
#include "kernel/machines/automaton.h"

namespace input::detail {

inline constexpr std::int16_t kNotInitialised = 0;
inline constexpr std::int16_t kReady = -1;
inline constexpr std::int16_t kRegisteringWindow = -3;
inline constexpr std::int16_t kInstalled = -1;

struct NoticeRecord {
    std::int16_t installed;  // kInstalled or 0
    std::uint8_t behaviour;
};

enum class WindowStage : std::uint8_t { notRegistered, running, registered };

struct WindowRegistration {
    WindowStage stage;
    std::uint8_t nextSequence;  // index into kNoticeWindowSequences
    bool answeredLater;         // a sequence answered through the caller-less routine
    kernel::AnswerAddress caller;
    std::int16_t width;  // of graphic context 63
    std::int16_t height;
};

// The system errors waiting to be shown. The one on show has left the
// ring; the ring is full when one more record would make the write index
// reach the read index.
struct SystemErrorRing {
    std::array<kernel::SystemErrorRecord, kSystemErrorSlots> records;
    std::uint16_t read;
    std::uint16_t write;
    bool showing;  // a system error is on show
    // Where the notices' key automaton stands while the one on show holds
    // the keys; kernel::kOnNoStack when it holds none.
    kernel::AutomatonPosition keyHold;
};

struct NoticeState {
    std::int16_t state;  // kNotInitialised, kReady or kRegisteringWindow
    std::array<NoticeRecord, kNoticeCount> notices;
    WindowRegistration window;
    SystemErrorRing systemErrors;
};

NoticeState& noticeState();

inline bool isReady() { return noticeState().state == kReady; }

}  // namespace input::detail
