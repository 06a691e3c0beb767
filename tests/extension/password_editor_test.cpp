// The password entries of the lock box (menu 2), of setting or changing
// the password (menu 32) and of deleting it (menu 33), on the Parameter
// module; the editor sessions, the menu stops, the transfers and the
// notices are recorded. A typed entry is placed into the entry field as
// the text editor leaves it when its session ends.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extension/core/state.h"
#include "extension/protection/password_editor.h"
#include "input/editing/editor.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/screen_object.h"
#include "tests/extension/services_fake.h"
#include "tests/extension/store_fixture.h"

namespace extension {
namespace {
namespace password_editor_test {

using namespace kernel;

// Parameter number of the entry field: enter() writes the typed text here, entryText() reads it
// back, and every recorded session must be opened on it.
constexpr std::int16_t kEntryText = 245;
// Parameter number of the entry's step. The tests see 0 in the lock box, 1 while the old password
// is awaited, 2 for the new password and 3 for its repetition.
constexpr std::int16_t kEntryStep = 246;
constexpr std::int16_t kEnter = 320;
constexpr std::int16_t kEscape = 321;

// What the entry did besides the parameters it changed.
struct Recorded {
    // The vectors keep the order of arrival and the tests compare them whole, so an additional
    // notice, menu stop or transfer fails a test just as a missing one does.
    static inline std::vector<std::int16_t> notices;
    static inline std::vector<std::int16_t> closedMenus;
    static inline std::vector<std::int16_t> transferred;
    // Counts the session opened by start() as well as the ones reopened after an entry.
    static inline int sessionsStarted = 0;
    static inline int sessionsStopped = 0;
    static inline int sessionsBroken = 0;

    // The record is static and outlives a test, so it is emptied both when the services are
    // installed and in protect(), which lets a looping test begin its next case at zero.
    static void reset() {
        notices.clear();
        closedMenus.clear();
        transferred.clear();
        sessionsStarted = sessionsStopped = sessionsBroken = 0;
    }
    static Result show(Instance, Argument argument) {
        notices.push_back(recordAt<const UserErrorRequest>(argument).userError);
        return kDone;
    }
    static Result transfer(Instance parameter, Argument) {
        transferred.push_back(parameter);
        return kDone;
    }
    // Editor 32 is expected for all three menus, so this number is not the menu number, although
    // menu 32 happens to share it.
    static Result start(Instance editor, Argument argument) {
        EXPECT_EQ(editor, 32);
        EXPECT_EQ(recordAt<const input::EditorSessionRequest>(argument).first, kEntryText);
        ++sessionsStarted;
        return kDone;
    }
    static Result stop(Instance, Argument) {
        ++sessionsStopped;
        return kDone;
    }
    static Result breakOff(Instance, Argument) {
        ++sessionsBroken;
        return kDone;
    }
    // The menu to close arrives as the instance and is recorded from there; the argument only has
    // to carry the operation word -6.
    static Result stopMenu(Instance menu, Argument argument) {
        EXPECT_EQ(screens::readOperationArgument(argument).operationWord, -6);
        closedMenus.push_back(menu);
        return kDone;
    }
};

class PasswordEditorTest : public extension::testing::ExtensionStoreTest {
protected:
    void recordServices(ExtensionServices& services) override {
        Recorded::reset();
        services.showUserError = Recorded::show;
        services.transfer = Recorded::transfer;
        services.startEditor = Recorded::start;
        services.stopEditor = Recorded::stop;
        services.breakEditor = Recorded::breakOff;
        services.stopMenu = Recorded::stopMenu;
    }

    // Protection `on` with the password `password`, and nothing recorded.
    static void protect(bool on, std::int32_t password) {
        Recorded::reset();
        // Both parameters are set whatever `on` is, so a password can be stored while protection
        // is off; the tests use this to show that such a password is not asked for.
        placeValue(PAR_PASSWORD_STATE, paramdb::testing::kInt16, static_cast<std::int16_t>(on ? 1 : 0));
        placeValue(PAR_PASSWORD, paramdb::testing::kInt32, password);
    }

    template <typename Value>
    static void placeValue(std::int16_t parameter, std::uint8_t type, Value value) {
        paramdb::ParameterPlaceAccess access{type, kNone, 0, 0, &value, sizeof value, 0};
        // The assertion returns from this helper only. The calling test goes on, with the failure
        // recorded.
        ASSERT_LT(paramdb::parameter_place_update(parameter, argumentOf(&access)), 100);
    }
    template <typename Value>
    static Value valueOf(std::int16_t parameter, std::uint8_t type) {
        // Starts at zero, so that after a failed read the function still returns a defined value.
        // The check below is an EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        Value value{};
        ParameterReadAccess read{type, kNone, 0, sizeof value, 0, 0, 0, &value};
        EXPECT_LT(paramdb::parameter_getValue(parameter, argumentOf(&read)), 100);
        return value;
    }
    static std::int32_t password() { return valueOf<std::int32_t>(PAR_PASSWORD, paramdb::testing::kInt32); }
    static std::int16_t protection() { return valueOf<std::int16_t>(PAR_PASSWORD_STATE, paramdb::testing::kInt16); }
    static std::int16_t step() { return valueOf<std::int16_t>(kEntryStep, paramdb::testing::kInt16); }
    static std::string entryText() {
        // One byte longer than the 9 the read asks for. The last byte stays zero, so the
        // conversion to a string ends even when the field is full.
        std::array<char, 10> text{};
        ParameterReadAccess read{paramdb::testing::kText, kNone, 0, 9, 0, 0, 0, text.data()};
        EXPECT_LT(paramdb::parameter_getValue(kEntryText, argumentOf(&read)), 100);
        return text.data();
    }

    // Opens the entry as the menu's control would: the menu number in the argument decides which
    // of the entries runs. The result is handed back so that a refused start can be tested.
    static Result start(std::int16_t menu) {
        screens::ControlArgument control{screens::ControlCode::construct, menu, 24, {}, 2, 0, 0, kNone, -1};
        return extension_controlStartPasswordEditor(2, argumentOf(&control));
    }
    // Types `text` and ends the entry with `key`.
    static Result enter(const std::string& text, std::int16_t key = kEnter) {
        // The length includes the terminating zero: "4711" is placed as 5 bytes, an empty entry as
        // 1, and an eight-digit password as 9, which is what entryText() reads.
        paramdb::ParameterPlaceAccess access{paramdb::testing::kText, kNone, 0, 0, text.c_str(),
                                             static_cast<std::uint16_t>(text.size() + 1), 0};
        EXPECT_LT(paramdb::parameter_place(kEntryText, argumentOf(&access)), 100);
        // Kept in a named variable because the argument points into it and it has to live until
        // the key has been handled.
        screens::OperationArgumentBytes block = testing::operationBlock(key);
        return extension_inputKeyPwEditor(kSpecialInstance, argumentOf(block.data()));
    }
};

TEST(TypedNumberTest, ReadsTheDigitsAfterAnOptionalSign) {
    struct Case {
        std::string_view text;
        TypedNumber number;
    };
    // Reading stops at the first character that is no digit, so "47.11" gives 47 and "-.5" finds
    // no digit at all. An empty text counts as 0 and not as noDigits. 2147483647 is the largest
    // signed 32-bit value; one more gives tooLarge with the value 0.
    const std::vector<Case> cases{
        {"", {kDone, 0}},
        {"4711", {kDone, 4711}},
        {"+4711", {kDone, 4711}},
        {"-4711", {kDone, -4711}},
        {"47.11", {kDone, 47}},
        {"2147483647", {kDone, 2147483647}},
        {"2147483648", {PasswordCode::tooLarge, 0}},
        {"+", {PasswordCode::noDigits, 0}},
        {"-.5", {PasswordCode::noDigits, 0}},
        {".", {PasswordCode::noDigits, 0}},
    };
    for (const Case& c : cases) {
        const TypedNumber number = readTypedNumber(c.text);
        EXPECT_EQ(number.result, c.number.result) << c.text;
        EXPECT_EQ(number.value, c.number.value) << c.text;
    }
}

TEST_F(PasswordEditorTest, WithoutProtectionANewPasswordIsAskedTwiceAndSwitchesProtectionOn) {
    inInterface([&] {
        protect(false, 4711);
        ASSERT_EQ(start(32), kDone);
        // The entry begins at step 2 although 4711 is stored: with protection off there is no old
        // password to ask for.
        EXPECT_EQ(step(), 2);
        EXPECT_EQ(enter("99"), kDone);
        // 99 is one below the smallest password. It brings notice 120, leaves the step at 2 and
        // empties the field for another try.
        EXPECT_EQ(Recorded::notices, std::vector<std::int16_t>{120});
        EXPECT_EQ(step(), 2);
        EXPECT_EQ(entryText(), "");
        EXPECT_EQ(enter("100"), kDone);
        EXPECT_EQ(step(), 3);
        EXPECT_EQ(enter("100"), kDone);
        EXPECT_EQ(password(), 100);
        EXPECT_EQ(protection(), 1);
        EXPECT_EQ(Recorded::notices, (std::vector<std::int16_t>{120, 230}));
        // The password has to go out before the state that switches protection on; the comparison
        // fixes this order.
        EXPECT_EQ(Recorded::transferred, (std::vector<std::int16_t>{PAR_PASSWORD, PAR_PASSWORD_STATE}));
        EXPECT_EQ(Recorded::closedMenus, std::vector<std::int16_t>{32});
        // One session from start(), one reopened after the refused 99 and one for the repetition.
        // The last Enter opens no further one, but it stops its own, so three are stopped as well.
        EXPECT_EQ(Recorded::sessionsStarted, 3);
        EXPECT_EQ(Recorded::sessionsStopped, 3);
    });
}

TEST_F(PasswordEditorTest, ANewPasswordMustLieFrom100To99999999) {
    struct Case {
        std::string typed;
        std::int16_t stepAfter;
        std::vector<std::int16_t> notices;
    };
    // Both limits are inside the range. "-100" is read as a negative number and refused, and "."
    // has no digits yet gets the same notice 120 as a number out of range.
    const std::vector<Case> cases{
        {"99", 2, {120}}, {"100", 3, {}}, {"99999999", 3, {}}, {"-100", 2, {120}}, {".", 2, {120}},
    };
    inInterface([&] {
        for (const Case& c : cases) {
            protect(false, 4711);
            ASSERT_EQ(start(32), kDone);
            EXPECT_EQ(enter(c.typed), kDone);
            EXPECT_EQ(step(), c.stepAfter) << c.typed;
            EXPECT_EQ(Recorded::notices, c.notices) << c.typed;
            // Two sessions in either outcome: an accepted entry opens one for the repetition, a
            // refused one reopens the same step. The menu stays up both ways.
            EXPECT_EQ(Recorded::sessionsStarted, 2) << c.typed;
            EXPECT_TRUE(Recorded::closedMenus.empty()) << c.typed;
        }
    });
}

TEST_F(PasswordEditorTest, WithProtectionTheOldPasswordComesFirst) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        std::vector<std::int16_t> notices;
        std::int32_t passwordAfter;
    };
    // A wrong old password ends the entry at once with 233, and a repetition that differs ends it
    // with 231. Only two equal entries replace 4711, with notice 230.
    const std::vector<Case> cases{
        {"wrong old password", {"4712"}, {233}, 4711},
        {"confirmation one digit off", {"4711", "12345678", "12345679"}, {231}, 4711},
        {"changed", {"4711", "12345678", "12345678"}, {230}, 12345678},
    };
    inInterface([&] {
        for (const Case& c : cases) {
            protect(true, 4711);
            ASSERT_EQ(start(32), kDone);
            EXPECT_EQ(step(), 1);
            for (const std::string& typed : c.typed) EXPECT_EQ(enter(typed), kDone) << c.what;
            EXPECT_EQ(Recorded::notices, c.notices) << c.what;
            EXPECT_EQ(password(), c.passwordAfter) << c.what;
            EXPECT_EQ(protection(), 1) << c.what;
            EXPECT_EQ(entryText(), "") << c.what;
            EXPECT_EQ(Recorded::closedMenus, std::vector<std::int16_t>{32}) << c.what;
        }
    });
}

TEST_F(PasswordEditorTest, DeletingSwitchesProtectionOffAndKeepsThePassword) {
    struct Case {
        std::string typed;
        std::int16_t notice;
        std::int16_t protectionAfter;
    };
    // Only the stored password switches protection off, with notice 232. An empty entry and a lone
    // sign are treated like a wrong number: notice 231, protection stays on, and the menu closes
    // all the same.
    const std::vector<Case> cases{{"4711", 232, 0}, {"4710", 231, 1}, {"", 231, 1}, {"-", 231, 1}};
    inInterface([&] {
        for (const Case& c : cases) {
            protect(true, 4711);
            ASSERT_EQ(start(33), kDone);
            EXPECT_EQ(enter(c.typed), kDone);
            EXPECT_EQ(Recorded::notices, std::vector<std::int16_t>{c.notice}) << c.typed;
            EXPECT_EQ(protection(), c.protectionAfter) << c.typed;
            EXPECT_EQ(password(), 4711) << c.typed;
            EXPECT_EQ(Recorded::closedMenus, std::vector<std::int16_t>{33}) << c.typed;
        }
    });
}

TEST_F(PasswordEditorTest, EscapeBreaksOffSettingAndDeletingButNotTheLockBox) {
    inInterface([&] {
        for (const std::int16_t menu : {std::int16_t{32}, std::int16_t{33}}) {
            protect(true, 4711);
            ASSERT_EQ(start(menu), kDone);
            // The right password is typed on purpose: with Enter it would delete protection in
            // menu 33, so the unchanged state below shows that the key decides.
            EXPECT_EQ(enter("4711", kEscape), kDone);
            EXPECT_EQ(Recorded::sessionsBroken, 1);
            EXPECT_EQ(Recorded::closedMenus, std::vector<std::int16_t>{menu});
            EXPECT_EQ(protection(), 1);
        }
        protect(true, 4711);
        ASSERT_EQ(start(2), kDone);
        // In the lock box Escape is answered with done but neither breaks off nor stops the
        // session, and the menu stays up.
        EXPECT_EQ(enter("4711", kEscape), kDone);
        EXPECT_EQ(Recorded::sessionsBroken, 0);
        EXPECT_EQ(Recorded::sessionsStopped, 0);
        EXPECT_TRUE(Recorded::closedMenus.empty());
    });
}

TEST_F(PasswordEditorTest, TheLockBoxOpensOnlyForTheRightPassword) {
    inInterface([&] {
        protect(true, 4711);
        // Set to 0 first, because opening the lock box sets it to 1; without this the success
        // below could not be told from an old value.
        placeValue(PAR_MENU_AUTO_RETURN, paramdb::testing::kInt16, std::int16_t{0});
        ASSERT_EQ(start(2), kDone);
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(enter("4710"), kDone);
        EXPECT_EQ(Recorded::notices, std::vector<std::int16_t>{233});
        EXPECT_EQ(entryText(), "");
        // Unlike a wrong old password in menu 32, a wrong one here leaves the menu up and reopens
        // the field.
        EXPECT_TRUE(Recorded::closedMenus.empty());
        EXPECT_EQ(valueOf<std::int16_t>(PAR_MENU_AUTO_RETURN, paramdb::testing::kInt16), 0);
        EXPECT_EQ(enter("4711"), kDone);
        EXPECT_EQ(valueOf<std::int16_t>(PAR_MENU_AUTO_RETURN, paramdb::testing::kInt16), 1);
        EXPECT_EQ(Recorded::transferred, std::vector<std::int16_t>{PAR_MENU_AUTO_RETURN});
        EXPECT_EQ(Recorded::closedMenus, std::vector<std::int16_t>{2});
        // One session from start() and one after the wrong 4710; the right password opens none.
        EXPECT_EQ(Recorded::sessionsStarted, 2);
        EXPECT_EQ(entryText(), "") << "the password does not stay in the entry field";
    });
}

// An entry without digits would end the entry with no session running and
// leave the lock box up for good; it is a wrong password like any other.
TEST_F(PasswordEditorTest, AnEntryWithoutDigitsIsAWrongPasswordInTheLockBox) {
    inInterface([&] {
        // The empty text reads as the number 0, the other three as noDigits. Both ways must end in
        // notice 233 and a reopened session.
        for (const std::string typed : {"", ".", "+", "-"}) {
            protect(true, 4711);
            ASSERT_EQ(start(2), kDone);
            EXPECT_EQ(enter(typed), kDone) << typed;
            EXPECT_EQ(Recorded::notices, std::vector<std::int16_t>{233}) << typed;
            EXPECT_EQ(Recorded::sessionsStarted, 2) << typed;
            EXPECT_EQ(entryText(), "") << typed;
            EXPECT_TRUE(Recorded::closedMenus.empty()) << typed;
        }
    });
}

TEST_F(PasswordEditorTest, TheLockBoxWithoutProtectionFails) {
    inInterface([&] {
        protect(false, 4711);
        // The failure has to come from the start itself, before a session is opened.
        EXPECT_EQ(start(2), PasswordCode::nothingToUnlock);
        EXPECT_EQ(Recorded::sessionsStarted, 0);
    });
}

}  // namespace password_editor_test
}  // namespace
}  // namespace extension
