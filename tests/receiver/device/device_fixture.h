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
#include "platform/board/bus/recording_register_space.h"
#include "platform/board/processor/cpm/risc_timer_table.h"
#include "receiver/device/device.h"
#include "receiver/front_panel/display_refresh.h"
#include "receiver/listener/listener_table.h"
#include "tests/paramdb/userbase_fixture.h"
#include "tests/receiver/recording_listener.h"

namespace receiver::testing {

class RecordingApplication : public Recording<ApplicationListener> {
public:
    std::int32_t OnStartupComplete() override {
        ++startupsCompleted;
        return 0;
    }
    // Answers every request with `checkAnswer` and notes whether it asked
    // to start a scan.
    StatusRecord CheckRequest(const CParamRequest& request) override {
        ++requestsChecked;
        askedToInitiate = request.GetInitiate() != nullptr;
        return checkAnswer;
    }
    int startupsCompleted = 0;
    StatusRecord checkAnswer{};
    int requestsChecked = 0;
    bool askedToInitiate = false;
};

class QuietSession : public CRemoteSession {
public:
    void Init(CDevice&, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) override {
        startedInSlot = slot;
        startedWith = arguments;
    }
    std::uint32_t FunctionMask() const override { return functionMask; }
    std::int32_t startedInSlot = -1;
    std::array<std::uint32_t, 6> startedWith{};
    std::uint32_t functionMask = 0;
};

using RecordingSession = Recording<QuietSession>;

// A trace sender that does nothing; tests note what they need of it.
class QuietTraceSender : public CUdpTraceSender {
public:
    void SetDemodulationName(std::int32_t, const ScpiEnumEntry&) override {}
    void SetDefaultDestination(std::uint32_t, std::int16_t, std::uint32_t, std::uint32_t) override {}
    const CUdpTraceTable& Destinations() const override { return table; }
    void ApplyRequest(const std::uint8_t*, std::intptr_t) override {}
    void SetOperatingMode(std::int32_t) override {}
    void SetScanState(std::int32_t) override {}
    void OnFrequencyChange(std::uint32_t) override {}
    void OnSettingChange(std::int32_t) override {}
    void FlushAll(std::uint32_t) override {}
    void FlushValues() override {}
    void PutLevel(std::int32_t, std::int32_t) override {}
    void PutFrequencyOffset(std::int32_t, std::int32_t) override {}
    void PutFieldStrength(std::int32_t, std::int32_t) override {}
    void PutPm(std::int32_t, std::int32_t) override {}
    void PutBandwidth(std::int32_t, std::int32_t) override {}
    void PutAm(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void PutFm(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void PutChannel(std::int32_t, std::int32_t, std::int32_t) override {}
    void SendDscanTrace(const std::array<std::intptr_t, 10>&) override {}
    void SendIfPanTrace(std::int32_t, const std::int16_t*, std::int32_t) override {}
    void SendAudio(std::int32_t, std::int32_t, const std::uint8_t*, std::uint32_t) override {}
    void PutLevelBlock(std::int32_t, const std::int16_t*) override {}
    void FlushLevelBlocks() override {}

    CUdpTraceTable table;
};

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

    // The attribute byte the store keeps with a parameter.
    static std::uint8_t attributeOf(std::int16_t parameter) {
        std::vector<std::uint8_t> value(elementBytesOf(parameter));
        std::uint8_t attribute = 0xEE;
        paramdb::ValueDescriptor read{0, 1, &attribute, value.data(), static_cast<std::uint16_t>(value.size()), 0};
        EXPECT_EQ(paramdb::userbase_getValue(parameter, kernel::argumentOf(&read)), kernel::kHandedBack);
        return attribute;
    }

    static std::uint16_t elementBytesOf(std::int16_t parameter) {
        paramdb::ParameterReference reference{};
        paramdb::userbase_getReference(parameter, kernel::argumentOf(&reference));
        return reference.elementSize;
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
