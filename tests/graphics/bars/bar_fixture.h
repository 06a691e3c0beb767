/*
 * Replaces the parameter module with one backed by static tables and gives bar tests a window
 * whose pixels they can read back. A bar reads its elements through getValue and registers through
 * addAction; set() then writes an element and has change() call the registered handlers, which
 * redraw in window 0's bitmap, where row() and column() see the result. The tables are static and
 * shared by every test in the process, so SetUp refills or clears them before a test installs a
 * bar. TearDown takes the fake module and the timer driver out again before the base fixture ends.
 */
#pragma once
// The bars on window 0 of the graphics modules, reading a fake Parameter
// module: screen parameters whose elements the test sets, with a status
// byte per element, and the actions the bars register, which the test runs
// as the parameter database would after a change.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/bars/bar.h"
#include "graphics/draw/graphic_context.h"
#include "kernel/core/agency.h"
#include "kernel/core/queues.h"
#include "kernel/core/translator.h"
#include "kernel/machines/action_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {

// The module's slots are plain function pointers with no object behind them, so the state has to
// be static. It outlives a test unless SetUp resets it.
struct FakeParameters {
    struct Registered {
        std::int16_t parameter;
        kernel::ActionRequest action;
    };
    static inline std::map<std::int16_t, std::vector<double>> values;
    static inline std::map<std::pair<std::int16_t, std::uint16_t>, std::uint8_t> statuses;
    static inline std::vector<Registered> actions;
    static inline std::vector<std::pair<std::int16_t, std::uint16_t>> reads;

    static kernel::Result getValue(kernel::Instance p, kernel::Argument argument) {
        auto& access = kernel::recordAt<kernel::ParameterReadAccess>(argument);
        // The map's operator[] adds an empty list for a parameter no test has set, so such a read
        // fails the range check below with 1158. Refused reads are not entered in `reads`.
        const std::vector<double>& elements = values[p];
        if (access.element >= elements.size()) return 1158;
        reads.emplace_back(p, access.element);
        const double value = elements[access.element];
        // The value type decides how many bytes reach the caller's buffer: four for int32, eight
        // for real and two for the rest. The integer casts drop the fraction, so a stored 7.9 is
        // handed out as 7.
        switch (access.valueType) {
        case BarValueType::int32: store(access.buffer, static_cast<std::int32_t>(value)); break;
        case BarValueType::real: store(access.buffer, value); break;
        default: store(access.buffer, static_cast<std::int16_t>(value)); break;
        }
        const auto status = statuses.find({p, access.element});
        access.attribute = status == statuses.end() ? 0 : status->second;
        return kernel::kHandedBack;
    }
    static kernel::Result addAction(kernel::Instance p, kernel::Argument argument) {
        actions.push_back({p, kernel::recordAt<const kernel::ActionRequest>(argument)});
        return kernel::kDone;
    }
    static kernel::Result deleteAction(kernel::Instance p, kernel::Argument argument) {
        const auto& key = kernel::recordAt<const kernel::ActionRequest>(argument);
        // An action is identified by parameter, handler and instance together. One call erases one
        // match, so an action registered twice needs two deletions, and deleting one that is not
        // there answers 10405.
        const auto found = std::find_if(actions.begin(), actions.end(), [&](const Registered& r) {
            return r.parameter == p && r.action.handler == key.handler && r.action.instance == key.instance;
        });
        if (found == actions.end()) return 10405;
        actions.erase(found);
        return kernel::kDone;
    }
    static int actionsOf(kernel::Instance bar) {
        return static_cast<int>(std::count_if(actions.begin(), actions.end(),
                                              [bar](const Registered& r) { return r.action.instance == bar; }));
    }
    // Runs the actions on parameter p as a change of `count` elements from
    // `first` would; answers the last failure, or 0.
    static kernel::Result change(std::int16_t p, std::uint16_t first, std::uint16_t count) {
        kernel::Result result = kernel::kDone;
        // The loop walks a copy because a handler may add or delete actions, which would
        // invalidate iterators into `actions`. An action deleted by an earlier handler in the same
        // change is therefore still called.
        for (const Registered& r : std::vector<Registered>(actions)) {
            if (r.parameter != p) continue;
            kernel::ActionChange record{p, first, count};
            const kernel::Result answered = r.action.handler(r.action.instance, kernel::argumentOf(&record));
            if (kernel::isFailure(answered)) result = answered;
        }
        return result;
    }

    // Slots 26, 39 and 40 are the ones the fake implements, which is why the table needs 41
    // entries; translator_error is given for the others.
    static constexpr auto slots =
        kernel::methodSlots<41>(kernel::translator_error, {{26, getValue}, {39, addAction}, {40, deleteAction}});
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);

private:
    template <typename Value>
    static void store(void* buffer, Value value) {
        // The buffer is an untyped pointer, and memcpy writes the value without asking for any
        // alignment.
        std::memcpy(buffer, &value, sizeof value);
    }
};

// A Timer driver that only installs: the bars' timer is set and removed,
// and the tests tick the bars themselves.
inline kernel::Result idleBarTimerDone(kernel::Instance, kernel::Argument) { return kernel::kDone; }
// Slot numbers come from the kernel's own index table, so the driver table below follows the
// kernel's numbering rather than repeating it.
constexpr std::size_t idleBarTimerSlot(kernel::DriverOperation operation) {
    return kernel::DriverOperationIndex[static_cast<std::size_t>(operation)];
}
inline const kernel::DriverTable idleBarTimer = kernel::methodSlots<kernel::kDriverSlots>(
    kernel::translator_error, {{idleBarTimerSlot(kernel::DriverOperation::install), idleBarTimerDone},
                               {idleBarTimerSlot(kernel::DriverOperation::remove), idleBarTimerDone}});

class BarTest : public GraphicsTest {
protected:
    static constexpr std::int16_t kLevelScale = 230;
    static constexpr std::int16_t kPanoramaScale = 251;

    // The order matters: the window has to be installed before it can be shown and before kReader
    // is opened on it, and the agency is initialised before it is installed. The parameter values
    // come last, which is early enough because no bar is installed here.
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(showWindow(0), kernel::kDone);
        ASSERT_EQ(openContext(kReader, 0), kernel::kDone);
        kernel::registerModule(1, &FakeParameters::descriptor);
        kernel::attachTimerDriver(&idleBarTimer);
        ASSERT_EQ(kernel::agency_init(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(kernel::agency_install(kWholeModule, kNoArgument), kernel::kDone);
        // The whole map is replaced, so elements or parameters added by one test do not reach the
        // next. A test needing further parameters inserts them itself.
        FakeParameters::values = {{kLevelScale, {-100, 1000, -100}}, {22, {450}}, {17, {0}},
                                  {kPanoramaScale, {0, 100, 0}}, {60, std::vector<double>(127, 0.0)},
                                  {58, std::vector<double>(63, 0.0)}, {85, std::vector<double>(190, 0.0)},
                                  {235, {0, 100, 0}}, {248, {-50, 50, 0}}, {104, {0}}};
        FakeParameters::statuses.clear();
        FakeParameters::actions.clear();
        FakeParameters::reads.clear();
    }

    void TearDown() override {
        // The definitions may point into a test object, as in TimeBarTest. This runs while that
        // object still exists, so no pointer to it is left behind.
        bar_useDefinitions(nullptr);
        kernel::registerModule(1, nullptr);
        kernel::attachTimerDriver(nullptr);
        GraphicsTest::TearDown();
    }

    static kernel::Result control(kernel::Instance bar, std::uint8_t operation, std::uint8_t level = 2,
                                  std::int16_t window = 0, std::int16_t requester = 6) {
        BarControlRequest request{operation, requester, window, {}, level};
        return bar_control(bar, kernel::argumentOf(&request));
    }
    // The argument is the address of this function's own copy of the level, so it is valid only
    // until the method returns.
    static kernel::Result withLevel(kernel::Method method, kernel::Instance bar, std::uint8_t level) {
        return method(bar, kernel::argumentOf(&level));
    }
    // Sets a parameter's element and tells the bars, as the database would.
    static kernel::Result set(std::int16_t p, std::uint16_t element, double value) {
        FakeParameters::values[p][element] = value;
        return FakeParameters::change(p, element, 1);
    }

    // Window 0's bitmap from x to x + count - 1 in row y, as '#' and '.'.
    static std::string row(int y, int x, int count) {
        GraphicContext* context = nullptr;
        EXPECT_EQ(graphic_enter(kReader, kNoArgument, false, context), kernel::kDone);
        std::string pixels;
        for (int i = x; i < x + count; ++i) {
            GetPixelRecord read{context->bitmap, static_cast<std::int16_t>(i), static_cast<std::int16_t>(y), 0};
            rasterCall(read);
            pixels += (read.colour & 1) != 0 ? '#' : '.';
        }
        return pixels;
    }
    // Column x from y to y + count - 1, top down.
    static std::string column(int x, int y, int count) {
        std::string pixels;
        for (int i = y; i < y + count; ++i) pixels += row(i, x, 1);
        return pixels;
    }
    static std::string run(char pixel, int count) { return std::string(static_cast<std::size_t>(count), pixel); }
    // Whether any pixel of window 0's bitmap outside the rectangle is set.
    static bool anythingOutside(int x, int y, int width, int height) {
        for (int j = 0; j < 64; ++j) {
            const std::string line = row(j, 0, 240);
            for (int i = 0; i < 240; ++i) {
                const bool inside = i >= x && i < x + width && j >= y && j < y + height;
                if (!inside && line[static_cast<std::size_t>(i)] == '#') return true;
            }
        }
        return false;
    }

    static constexpr kernel::Instance kReader = 40;
};

}  // namespace graphics::testing
