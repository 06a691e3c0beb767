// The parameter request record: values checked as they are put in, the
// first refusal refusing the whole record, the apply order, memory-channel
// groups, deferred operations, and the commit through the receiver
// object's process with the application's veto and the file store's busy
// mark.

#include <gtest/gtest.h>

#include <string>

#include "receiver/device/file_store_link.h"
#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

using Target = Recording<EmptyListener>;

// The tests compare whole records. The second field tells the two range errors apart, 3 for a
// value above and 2 for one below, and is 0 for an index that does not exist.
constexpr StatusRecord kValueTooHigh{kDataOutOfRange, 3, 0};
constexpr StatusRecord kValueTooLow{kDataOutOfRange, 2, 0};
constexpr StatusRecord kBadIndex{kDataOutOfRange, 0, 0};

// Takes the application's slot in the listener table and answers the check made before a commit
// with whatever record the test has put in refusal.
class RefusingApplication : public RecordingApplication {
public:
    StatusRecord CheckRequest(const CParamRequest& request) override {
        // Shows that the check receives the filled record: the frequency put in by the client must
        // already be readable at this point.
        checked = request.GetFrequency() != nullptr;
        return refusal;
    }
    // An all-zero record lets the request pass; any other one used here refuses it.
    StatusRecord refusal{};
    bool checked = false;
};

class ParamRequestTest : public DeviceTest {
protected:
    // A record begun for `sender`, in a buffer of the calling process.
    static CParamRequest* begun(CReceiverListener* sender) {
        // The buffer stays with the caller through ApplyRequest and Apply, which is why each test
        // can read Error afterwards and then has to delete the record itself.
        auto* request = NewMessage<CParamRequest>();
        request->Begin(sender);
        return request;
    }

    // States of every memory channel from `first` on.
    static void storeMemoryStates(std::int16_t state, std::uint16_t first = 0, std::uint16_t count = 1000) {
        // The defaults cover channels 0 to 999. The searches below pass over channels in state 2
        // or 3, so storing state 2 everywhere leaves no channel for kNextUsableChannel.
        ASSERT_EQ(change(PAR_MEMORY_STATE, first, std::vector<std::int16_t>(count, state), paramdb::ChangeFlag::store),
                  kernel::kDone);
    }

    static void storeAntennaName(std::uint16_t antenna, const std::string& name) {
        // The field is 14 bytes padded with zeros. The copy does not check the length, so a name
        // may have at most 14 characters.
        std::array<std::uint8_t, 14> text{};
        std::copy(name.begin(), name.end(), text.begin());
        paramdb::ValueDescriptor write{antenna, 1, nullptr, text.data(), 14, paramdb::ChangeFlag::store};
        ASSERT_EQ(paramdb::userbase_changeValue(PAR_ANTENNA_NAMES, kernel::argumentOf(&write)), kernel::kDone);
    }
};

TEST_F(ParamRequestTest, ACommandLineWithOneBadSettingIsRefusedWhole) {
    struct Case {
        const char* what;
        std::function<std::int32_t(CParamRequest&)> bad;
        std::int32_t answer;
        StatusRecord error;
    };
    // A setter answers 1 for a value above its range, -1 for one below and -2 for a bad index; the
    // error is what the record must still hold after the commit.
    const std::vector<Case> cases{
        {"above", [](CParamRequest& r) { return r.SetBandwidthIndex(12); }, 1, kValueTooHigh},
        {"below", [](CParamRequest& r) { return r.SetFrequencyOffset(-75'001); }, -1, kValueTooLow},
        {"bad index", [](CParamRequest& r) { return r.SetModuleStatus(1, 20); }, -2, kBadIndex},
    };
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        RecordingSession& session = *sessionsMade[0];
        for (const Case& c : cases) {
            // Read afresh for each case, so that the frequency put in, 1000 above the stored one,
            // is certain to differ and a partial commit would show.
            const std::uint32_t frequencyBefore = stored<std::uint32_t>(PAR_FREQUENCY);
            const std::int16_t bandwidthBefore = stored<std::int16_t>(PAR_BANDWIDTH_INDEX);
            inClientProcess([&] {
                CParamRequest* request = begun(&session);
                // This valid setting goes in before the bad one, so the refusal has to take back
                // something already accepted.
                EXPECT_EQ(request->SetFrequency(frequencyBefore + 1000), 0) << c.what;
                EXPECT_EQ(c.bad(*request), c.answer) << c.what;
                EXPECT_EQ(request->SetAfc(1), -2) << c.what << ": a refused record takes nothing more";
                EXPECT_EQ(request->SetEquipmentFlags(1, 0), -2) << c.what;
                device.ApplyRequest(request);
                // The two later setters were turned down as well, yet the record keeps the error
                // of the first refusal.
                EXPECT_EQ(request->Error(), c.error) << c.what;
                DeleteMessage(request);
            });
            EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY), frequencyBefore) << c.what;
            EXPECT_EQ(stored<std::int16_t>(PAR_BANDWIDTH_INDEX), bandwidthBefore) << c.what;
        }
        // Checked once after all three cases: none of the refused records reached the application.
        EXPECT_TRUE(application.heard.empty());
    });
}

TEST_F(ParamRequestTest, ACommittedRecordReachesEveryListenerButItsSenderInOnePass) {
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 2);
        RecordingSession& first = *sessionsMade[0];
        RecordingSession& second = *sessionsMade[1];
        inClientProcess([&] {
            CParamRequest* request = begun(&first);
            EXPECT_EQ(request->SetSquelchThreshold(10), 0);
            // A plain number has one place in the record, so 20 replaces 10 and is announced once.
            // Equipment flags are kept as separate entries, so both settings of element 2 are
            // applied in the order given.
            EXPECT_EQ(request->SetSquelchThreshold(20), 0) << "the last value of a number counts";
            EXPECT_EQ(request->SetGainControlMode(1), 0);
            EXPECT_EQ(request->SetEquipmentFlags(1, 2), 0);
            EXPECT_EQ(request->SetEquipmentFlags(0, 2), 0) << "the same element twice is applied twice";
            EXPECT_EQ(request->SetKeyboardLockLabel("LOCKED"), 0);
            device.ApplyRequest(request);
            EXPECT_EQ(request->Error(), StatusRecord{});
            DeleteMessage(request);
        });
        // The order is that of the apply, not of the setters: the gain control mode comes first
        // although the squelch threshold was put in before it.
        const std::vector<Heard> expected{{"SetGainControlMode", {1}, &first},
                                          {"SetSquelchThreshold", {20}, &first},
                                          {"SetEquipmentFlags", {1, 2}, &first},
                                          {"SetEquipmentFlags", {0, 2}, &first},
                                          {"SetKeyboardLockLabel LOCKED", {}, &first}};
        EXPECT_EQ(application.heard, expected);
        EXPECT_EQ(second.heard, expected);
        // The sender is left out because it already knows its own values; this differs from
        // Initiate, which its sender hears too.
        EXPECT_TRUE(first.heard.empty());
        EXPECT_EQ(stored<std::int16_t>(PAR_SQUELCH_THRESHOLD), 20);
    });
}

TEST_F(ParamRequestTest, TheMemoryCommandComesLastAndTextsTakeAtMost39Characters) {
    runDevice([&] {
        // Apply hands the operations straight to the listener it is given, so this test sees their
        // order without the device's commit in between.
        Target target;
        CParamRequest* request = begun(nullptr);
        // The command goes in first and the end of the range before its start, so only the apply
        // order can bring From, To and the command out in that sequence, with the range complete
        // before the command arrives.
        EXPECT_EQ(request->SetMemoryCommand(2), 0);
        EXPECT_EQ(request->SetMemoryRangeTo(7), 0);
        EXPECT_EQ(request->SetMemoryRangeFrom(5), 0);
        const std::string longest(39, 'A');
        EXPECT_EQ(request->SetSoftwareVersions(longest.c_str(), 1), 0);
        // Forty characters are one too many. The answer is -2 but the record stays good, so the 39
        // characters accepted before it are still applied.
        EXPECT_EQ(request->SetSoftwareVersions((longest + "B").c_str(), 2), -2);
        EXPECT_EQ(request->Error(), StatusRecord{}) << "a long text writes no error";
        request->Apply(&target);
        // The recorder reads a software version up to its 30-byte size, so 30 of the 39 characters
        // appear here.
        EXPECT_EQ(target.names(), (std::vector<std::string>{"SetMemoryRangeFrom", "SetMemoryRangeTo",
                                                            "SetSoftwareVersions " + longest.substr(0, 30),
                                                            "SetMemoryCommand"}));
        DeleteMessage(request);
    });
}

TEST_F(ParamRequestTest, AMemoryGroupGoesToTheNextUsableChannelAndIsSkippedWithoutOne) {
    runDevice([&] {
        // Channels 0 to 5 are in state 2 and the current channel is 3, so the search passes 4 and
        // 5 and the group lands on channel 6.
        storeMemoryStates(2, 0, 6);
        device.SetMemoryChannel(3, nullptr);
        CParamRequest* request = begun(nullptr);
        // The answer is 0 although the field is dropped: only SetMemoryState opens a group.
        // Channel 9 still has frequency 0 at the end.
        EXPECT_EQ(request->SetMemoryFrequency(88'000'000, 9), 0) << "a field without an open group";
        // The group runs from the state through the frequency to the antenna, which closes it; all
        // three must reach the same channel.
        EXPECT_EQ(request->SetMemoryState(3, kNextUsableChannel), 0);
        EXPECT_EQ(request->SetMemoryFrequency(100'000'000, kNextUsableChannel), 0);
        EXPECT_EQ(request->SetMemoryAntenna(4, kNextUsableChannel), 0);
        EXPECT_EQ(request->SetMemoryFrequency(99'000'000, 7), 0) << "the antenna closed the group";
        device.ApplyRequest(request, 1);
        EXPECT_EQ(request->Error(), StatusRecord{});
        EXPECT_EQ(stored<std::int16_t>(PAR_MEMORY_STATE, 6), 3);
        EXPECT_EQ(stored<std::uint32_t>(PAR_MEMORY_FREQUENCY, 6), 100'000'000u);
        EXPECT_EQ(stored<std::int16_t>(PAR_MEMORY_ANTENNA, 6), 4);
        EXPECT_EQ(stored<std::uint32_t>(PAR_MEMORY_FREQUENCY, 9), 0u);
        EXPECT_EQ(stored<std::uint32_t>(PAR_MEMORY_FREQUENCY, 7), 0u);
        DeleteMessage(request);

        // Now no channel is usable. The group alone is left out and reported in the error, while
        // the squelch threshold of the same record is still applied.
        storeMemoryStates(2);
        application.heard.clear();
        request = begun(nullptr);
        request->SetMemoryState(3, kNextUsableChannel);
        request->SetMemoryFrequency(100'000'000, kNextUsableChannel);
        request->SetSquelchThreshold(30);
        device.ApplyRequest(request, 1);
        EXPECT_EQ(request->Error(), (StatusRecord{22, 18, 0}));
        EXPECT_EQ(application.names(), (std::vector<std::string>{"SetSquelchThreshold"}));
        DeleteMessage(request);
    });
}

TEST_F(ParamRequestTest, DeferredOperationsAreResolvedAtTheApply) {
    runDevice([&] {
        // Channels 10 and 11 are in state 3 and 10 is the current one, so the next usable channel
        // is 12 for both operations below.
        storeMemoryStates(3, 10, 2);
        device.SetMemoryChannel(10, nullptr);
        storeAntennaName(4, "ANT 1");
        Target target;
        CParamRequest* request = begun(nullptr);
        EXPECT_EQ(request->IsEmpty(), 1);
        // Only the wish for a next channel is kept here; the number is searched for at the apply.
        // It already counts as content, so the record is no longer empty.
        request->SetMemoryChannel(kNextUsableChannel);
        EXPECT_EQ(request->IsEmpty(), 0);
        request->SetMemoryRangeTo(kNextUsableChannel);
        // The trailing blanks do not matter to the lookup: the name still matches the stored ANT 1
        // of antenna 4.
        EXPECT_EQ(request->SetPathName("ANT 1   "), 0);
        request->Apply(&target);
        // The path name calls no operation on the listener; its result is read from the record
        // through PathLookup.
        EXPECT_EQ(target.heard, (std::vector<Heard>{{"SetMemoryChannel", {12}, nullptr},
                                                     {"SetMemoryRangeTo", {12}, nullptr}}));
        EXPECT_EQ(request->PathLookup(), 4);
        DeleteMessage(request);

        storeMemoryStates(2);
        request = begun(nullptr);
        request->SetMemoryChannel(kNextUsableChannel);
        request->SetSquelchThreshold(30);
        device.ApplyRequest(request, 1);
        // Unlike a memory group without a channel, a channel change that finds none refuses the
        // whole record, so the threshold of 30 is not stored.
        EXPECT_EQ(request->Error(), (StatusRecord{36, 0, 0}));
        EXPECT_NE(stored<std::int16_t>(PAR_SQUELCH_THRESHOLD), 30);
        DeleteMessage(request);
    });
}

TEST_F(ParamRequestTest, DeviceOnlySettingsAreCheckedWhateverTheErrorAndOverwriteIt) {
    runDevice([&] {
        CParamRequest* request = begun(nullptr);
        EXPECT_EQ(request->SetQueryFeed(0), 0);
        EXPECT_EQ(request->SetQueryFeed(2), 0);
        EXPECT_EQ(*request->GetQueryFeed(), 2);
        // The accepted feeds are 0 and 2, so 1 is refused although it lies between them.
        EXPECT_EQ(request->SetQueryFeed(1), -2);
        EXPECT_EQ(request->Error(), kBadIndex);
        // An ordinary setter would answer -2 on a record that has an error. This one is still
        // checked, answers 1 for too high and replaces the earlier error with its own.
        EXPECT_EQ(request->SetSquelchStep(11), 1) << "checked after an earlier refusal";
        EXPECT_EQ(request->Error(), kValueTooHigh);
        EXPECT_EQ(request->LastCheck(), 1);
        EXPECT_EQ(request->SetMenuLock(1, 7), -2);
        // Accepted and readable although the setter just before it was refused.
        EXPECT_EQ(request->SetToneStep(4), 0);
        EXPECT_EQ(*request->GetToneStep(), 4);
        DeleteMessage(request);
    });
}

// The infinite count is 1001 wherever the receiver knows it (the limit
// table, the getters, the listeners); a count applied as 1002 would be
// refused by the limit table and the infinite count lost.
TEST_F(ParamRequestTest, InfiniteDwellsAndCountsAreKeptUncheckedAndAppliedWithTheirFlag) {
    runDevice([&] {
        Target target;
        CParamRequest* request = begun(nullptr);
        // With the flag set the 0 is not checked against the range; the getter returns
        // kInfiniteDwell in its place.
        EXPECT_EQ(request->SetFscanDwell(0, true), 0);
        EXPECT_EQ(request->SetMscanCount(0, true), 0);
        EXPECT_EQ(request->SetDscanCount(7), 0);
        // Starts at neither 0 nor 1, so both checks below prove that the getter wrote the flag.
        std::uint8_t infinite = 9;
        EXPECT_EQ(*request->GetFscanDwell(&infinite), kInfiniteDwell);
        EXPECT_EQ(infinite, 1);
        EXPECT_EQ(*request->GetDscanCount(&infinite), 7);
        EXPECT_EQ(infinite, 0);
        request->Apply(&target);
        EXPECT_EQ(target.heard, (std::vector<Heard>{{"SetFscanDwell", {10001, 1}, nullptr},
                                                     {"SetMscanCount", {1001, 1}, nullptr},
                                                     {"SetDscanCount", {7, 0}, nullptr}}));
        // The first Apply leaves the record intact, so the same one can be applied again, this
        // time to the device, whose limit table has to accept 1001.
        request->Apply(&device);
        EXPECT_EQ(stored<std::int16_t>(PAR_MSCAN_COUNT), 1001);
        DeleteMessage(request);
    });
}

// A command line whose entries do not fit must not apply in part while
// its owner reports success: the record is refused as "Too much data".
TEST_F(ParamRequestTest, AFullEntryBufferRefusesTheWholeRecord) {
    runDevice([&] {
        Target target;
        CParamRequest* request = begun(nullptr);
        // Repeating the same element still takes a new entry each time, so 250 calls fill the
        // buffer to its last byte and the next call is the first that does not fit.
        for (std::int16_t i = 0; i < 250; ++i) ASSERT_EQ(request->SetDscanTrace(1, 0), 0) << i;
        EXPECT_EQ(request->EntryBytes(), kRequestEntryBytes);
        EXPECT_EQ(request->SetDscanTrace(1, 0), -2);
        EXPECT_EQ(request->Error(), (StatusRecord{36, 0, 0}));
        request->Apply(&target);
        // The 250 entries that did fit are held back too.
        EXPECT_TRUE(target.heard.empty());
        DeleteMessage(request);
    });
}

// The path name has a 40-byte field: a longer name must not run over the
// fields behind it.
TEST_F(ParamRequestTest, APathNameOfFortyCharactersOrMoreIsRefused) {
    runDevice([&] {
        CParamRequest* request = begun(nullptr);
        const std::string name(60, 'X');
        // The refusal leaves no trace: nothing is deferred, the record is still empty and it takes
        // the shorter name afterwards.
        EXPECT_EQ(request->SetPathName(name.c_str()), -2);
        EXPECT_EQ(request->Deferred(), 0);
        EXPECT_EQ(request->IsEmpty(), 1);
        // The longest name that fits: 39 characters and the ending zero fill the 40 bytes.
        EXPECT_EQ(request->SetPathName(name.substr(0, 39).c_str()), 0);
        EXPECT_EQ(request->Deferred(), DeferredOperation::lookUpPath);
        DeleteMessage(request);
    });
}

// The remote control records a wrong service access code through field
// 211; a record must not be able to set the number of attempts left.
TEST_F(ParamRequestTest, TheSecurityFieldOnlyEverUsesUpOneAttempt) {
    runDevice([&] {
        // A small, a large and a negative value each have the same effect, so three records bring
        // the attempts to 0.
        for (const std::int16_t value : {std::int16_t{2}, std::int16_t{3000}, std::int16_t{-5}}) {
            CParamRequest* request = begun(nullptr);
            request->SetSecurityField(value);
            request->Apply(&device);
            DeleteMessage(request);
        }
        EXPECT_EQ(device.GetServiceAttempts(), 0);
        CParamRequest* request = begun(nullptr);
        // With none left, a value of 3 neither gives attempts back nor takes the count below 0.
        request->SetSecurityField(3);
        request->Apply(&device);
        EXPECT_EQ(device.GetServiceAttempts(), 0);
        DeleteMessage(request);
    });
}

TEST_F(ParamRequestTest, TheApplicationsVetoAndABusyFileStoreRefuseTheRecord) {
    RefusingApplication refusing;
    std::array<std::uint8_t, 9000> volume{};
    // The link's functions capture nothing, so what they use has to be static. Statics outlive a
    // run of the test, hence the fresh values set below.
    static std::uint8_t* image = nullptr;
    static int changes = 0;
    image = volume.data();
    changes = 0;
    SetFileStoreLink({[] { return image; }, [] { ++changes; }});
    runDevice([&] {
        // Replaces the recording application for this test only. It is put back at the end of the
        // steps because refusing is a local object and the table would keep pointing to it.
        GetListenerTable().slots[0] = &refusing;
        refusing.refusal = {kSettingsConflict, 0, 0};
        inClientProcess([&] {
            CParamRequest* request = begun(nullptr);
            request->SetFrequency(123'000'000);
            device.ApplyRequest(request);
            EXPECT_TRUE(refusing.checked);
            // The application's own record comes back to the client unchanged as the error.
            EXPECT_EQ(request->Error(), refusing.refusal);
            DeleteMessage(request);
        });
        EXPECT_NE(stored<std::uint32_t>(PAR_FREQUENCY), 123'000'000u);

        refusing.refusal = {};
        // A nonzero byte at this offset of the image marks a file command as still running.
        volume[kFileCommandBusyOffset] = 1;
        CParamRequest* request = begun(nullptr);
        request->SetSquelchThreshold(40);
        request->SetFileCommand(1);
        device.ApplyRequest(request);
        // The busy mark concerns only the file command, but the squelch threshold in the same
        // record is refused with it.
        EXPECT_EQ(request->Error(), (StatusRecord{39, 77, 0}));
        EXPECT_NE(stored<std::int16_t>(PAR_SQUELCH_THRESHOLD), 40);
        // Begin clears the error and the old settings, so the same buffer serves again. The busy
        // mark is still set, yet a record without a file command goes through.
        request->Begin(nullptr);
        request->SetSquelchThreshold(40);
        device.ApplyRequest(request);
        EXPECT_EQ(request->Error(), StatusRecord{});
        EXPECT_EQ(stored<std::int16_t>(PAR_SQUELCH_THRESHOLD), 40);
        DeleteMessage(request);
        GetListenerTable().slots[0] = &application;
    });
    // The link leads to volume, which ends with this test, so it is taken away before returning.
    SetFileStoreLink({});
}

}  // namespace
}  // namespace receiver::testing
