#pragma once
// The receiver object on a running parameter store: the store started as
// the start-up list starts it, the internal timer service on the RISC timer
// table, the two bandwidth tables published, and the receiver object
// attached to the process that runs the store and made current, with a
// recording application in slot 0 of the listener table. Listeners write
// down the operations they hear.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/receiver/bandwidth_tables.h"
#include "platform/board/processor/risc_timer_table.h"
#include "platform/board/recording_register_space.h"
#include "receiver/device/device.h"
#include "receiver/device/display_refresh.h"
#include "receiver/listener/listener_table.h"
#include "tests/paramdb/userbase_fixture.h"

namespace receiver::testing {

// One operation as a listener heard it.
struct Heard {
    std::string operation;
    std::vector<std::int64_t> values;
    const CReceiverListener* sender;

    bool operator==(const Heard&) const = default;
};

// Writes down a few operations of every kind of setter.
template <typename Base>
class Recording : public Base {
public:
    void SetGainControlMode(std::int16_t value, CReceiverListener* sender) override {
        heard.push_back({"SetGainControlMode", {value}, sender});
    }
    void SetFrequencyOffset(std::int32_t value, CReceiverListener* sender) override {
        heard.push_back({"SetFrequencyOffset", {value}, sender});
    }
    void SetFscanStart(std::uint32_t value, CReceiverListener* sender) override {
        heard.push_back({"SetFscanStart", {value}, sender});
    }
    void SetMemoryState(std::int16_t value, std::int16_t element, CReceiverListener* sender) override {
        heard.push_back({"SetMemoryState", {value, element}, sender});
    }
    void SetFscanCount(std::int16_t value, std::uint8_t* mode, CReceiverListener* sender) override {
        heard.push_back({"SetFscanCount", {value, mode != nullptr ? *mode : -1}, sender});
    }
    void SetAudioVolume(std::int16_t value, CReceiverListener* sender) override {
        heard.push_back({"SetAudioVolume", {value}, sender});
    }
    void SetKeyboardLockLabel(const char* text, CReceiverListener* sender) override {
        heard.push_back({std::string("SetKeyboardLockLabel ") + text, {}, sender});
    }
    void SetFunctions(std::uint32_t mask, CReceiverListener* sender) override {
        heard.push_back({"SetFunctions", {mask}, sender});
    }

    std::vector<Heard> heard;
};

class RecordingApplication : public Recording<CReceiverAppBase> {
public:
    std::int32_t OnStartupComplete() override {
        ++startupsCompleted;
        return 0;
    }
    int startupsCompleted = 0;
};

class QuietSession : public CRemoteSession {
public:
    RECEIVER_LISTENER_OPERATIONS(RECEIVER_LISTENER_EMPTY_OPERATION)
    void Init(CDevice&, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) override {
        startedInSlot = slot;
        startedWith = arguments;
    }
    std::int32_t startedInSlot = -1;
    std::array<std::uint32_t, 6> startedWith{};
};

using RecordingSession = Recording<QuietSession>;

class DeviceTest : public paramdb::testing::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        InitListenerTables();
        ifBandwidths_.SetRows(romdata::kIfBandwidthRows);
        panoramaSpans_.SetRows(romdata::kIfPanoramaSpanRows);
        IfBandwidthTable = &ifBandwidths_;
        IfPanoramaSpanTable = &panoramaSpans_;
        PublishTimerDriver(&driver);
        sessionsMade.clear();
        SetRemoteControlLinks({makeSession, nullptr, nullptr});
    }

    void TearDown() override {
        ListenerTable& table = GetListenerTable();
        for (std::size_t slot = 1; slot < kListenerSlots; ++slot) delete table.slots[slot];
        SetRemoteControlLinks({});
        PublishTimerDriver(nullptr);
        IfBandwidthTable = nullptr;
        IfPanoramaSpanTable = nullptr;
        SetCurrentDevice(nullptr);
        InitListenerTables();
        StoreTest::TearDown();
    }

    // The receiver object's process: the store and the timer service start
    // there, the receiver object is attached and made current with the
    // application in slot 0, and `initialise` says whether the store's
    // start-up-complete event has reached the receiver object.
    void runDevice(const std::function<void()>& body, bool initialise = true) {
        inStartedFrameworkProcess(
            [&] {
                driver.InitTimeServer();
                startStore();
                device.Attach(ose::current_process());
                SetCurrentDevice(&device);
                ASSERT_EQ(device.SetMainListener(&application), 0);
                if (initialise) device.Init();
            },
            body);
    }

    // Serves the receiver object's messages until `done` holds.
    static void serveUntil(const std::function<bool()>& done) {
        while (!done()) DispatchSignal(ose::receive(ose::any_signal));
    }

    // Runs `work` in a client process of lower priority while the receiver
    // object's process serves its messages.
    void inClientProcess(const std::function<void()>& work) {
        bool finished = false;
        spawn("client", 5, [&] {
            work();
            finished = true;
            ose::Signal* wake = ose::alloc(sizeof(ose::Signal), 0x99);
            ose::send(&wake, device.OwnerProcess());
        });
        serveUntil([&] { return finished; });
    }

    template <typename T>
    static T stored(std::int16_t parameter, std::uint16_t element = 0) {
        return get<T>(parameter, element)[0];
    }

    // A text element as stored, up to its first zero.
    static std::string storedText(std::int16_t parameter, std::uint16_t element, std::uint16_t bytes) {
        std::vector<char> text(bytes);
        paramdb::ValueDescriptor read{element, 1, nullptr, reinterpret_cast<std::uint8_t*>(text.data()), bytes, 0};
        EXPECT_EQ(paramdb::userbase_getValue(parameter, kernel::argumentOf(&read)), kernel::kHandedBack);
        return std::string(text.data(), strnlen(text.data(), bytes));
    }

    static std::int8_t countdownOf(std::int16_t parameter) {
        return GetRefreshTables().countdown[static_cast<std::size_t>(parameter)];
    }

    static CRemoteSession* makeSession(std::uint32_t kind) {
        if (kind != SessionKind::network && kind != SessionKind::serial) return nullptr;
        sessionsMade.push_back(new RecordingSession);
        return sessionsMade.back();
    }
    static inline std::vector<RecordingSession*> sessionsMade;

    board::InternalRegisterBlock registers;
    board::CpmInterruptController interrupts{registers};
    board::RiscTimerTable riscTimers{registers, interrupts};
    board::RecordingRegisterSpace recorder{&registers};
    TimerDriver driver{recorder};
    RecordingApplication application;
    CDevice device;

private:
    CBandwidthTable ifBandwidths_;
    CBandwidthTable panoramaSpans_;
};

}  // namespace receiver::testing
