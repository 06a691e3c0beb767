// Reading and changing receiver parameters through ValueDescriptors, the
// element-range and buffer checks, attribute bytes and texts, and the
// replacement of drains and data.

#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

using kernel::argumentOf;
using kernel::kHandedBack;

class UserbaseValuesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        startStore();
        // Empties the list of sent messages after start-up, so that a test looking at them finds
        // just its own. MeasureFramesNest relies on this when it expects exactly two.
        takeSent();
    }
};

TEST_F(UserbaseValuesTest, StartsFromTheDefaults) {
    EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{100000000});
    EXPECT_EQ(get<std::int16_t>(PAR_MENU_SELECTION, 0, 2), (std::vector<std::int16_t>{0, 0}));
    EXPECT_EQ(get<std::int16_t>(PAR_MODULE_STATUS, 18, 2), (std::vector<std::int16_t>{3, 3}));
    EXPECT_EQ(get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 999), std::vector<std::uint32_t>{0});
}

TEST_F(UserbaseValuesTest, ChangedValueIsReadBack) {
    ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 998, {145000000, 433000000}), 0);
    // Reading begins one element early: 997 must still hold its default 0 while the two new values
    // stand at 998 and 999. A write that landed one place off would show here.
    EXPECT_EQ(get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 997, 3),
              (std::vector<std::uint32_t>{0, 145000000, 433000000}));
}

// One row of the range table. Get and change have separate expected codes because they do not
// agree on every range: with count 0 at element 999, get hands back and change refuses.
struct RangeCase {
    const char* name;
    std::uint16_t first;
    std::uint16_t count;
    Result get;
    Result change;
};

// PAR_MEMORY_STATE has 1000 elements of 2 bytes.
TEST_F(UserbaseValuesTest, ElementRangesAtTheEdges) {
    // For a get the limit is first + count <= 1000: 999 + 1 = 1000 passes, 999 + 2 = 1001 does
    // not. In the last row 1 + 65535 = 65536 would become 0 in 16 bits, so the sum must not be
    // judged in that width.
    const RangeCase cases[] = {
        {"first element", 0, 1, kHandedBack, 0},
        {"last element", 999, 1, kHandedBack, 0},
        {"whole parameter", 0, 1000, kHandedBack, 0},
        {"empty range at the last element", 999, 0, kHandedBack, UserbaseCode::rangeOutside},
        {"one past the end", 999, 2, UserbaseCode::rangeOutside, UserbaseCode::rangeOutside},
        {"first beyond the last", 1000, 1, UserbaseCode::rangeOutside, UserbaseCode::rangeOutside},
        // first + count wraps in 16 bits to 3: must not pass.
        {"sum wraps around 16 bits", 5, 0xFFFE, UserbaseCode::rangeOutside, UserbaseCode::sizeMismatch},
        {"sum wraps to zero", 1, 0xFFFF, UserbaseCode::rangeOutside, UserbaseCode::rangeOutside},
    };
    // The whole parameter takes 1000 * 2 = 2000 bytes, so the accepted rows stay inside the
    // buffer. The two wrapping rows announce 65535 bytes, more than there are, and depend on being
    // refused before anything is copied.
    static std::array<std::uint8_t, 4000> buffer{};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The product is formed in 32 bits and capped, because the size field has 16: 0xFFFE * 2 =
        // 131068 becomes 65535, where a plain cast would leave 65532.
        const auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(c.count * 2u, 0xFFFF));
        ValueDescriptor read{c.first, c.count, nullptr, buffer.data(), size, 0};
        EXPECT_EQ(userbase_getValue(PAR_MEMORY_STATE, argumentOf(&read)), c.get);
        // The write uses the buffer the read has just filled, so an accepted row puts back the
        // values it found and the next row starts from the same store.
        ValueDescriptor write{c.first, c.count, nullptr, buffer.data(), size, ChangeFlag::store};
        EXPECT_EQ(userbase_changeValue(PAR_MEMORY_STATE, argumentOf(&write)), c.change);
    }
}

// Two elements of 2 bytes need 4 bytes. Get insists on exactly that size, whereas change takes a
// larger buffer (8) and refuses a smaller one (3).
TEST_F(UserbaseValuesTest, BufferSizeRules) {
    std::array<std::int16_t, 4> values{1, 2, 3, 4};
    auto* bytes = reinterpret_cast<std::uint8_t*>(values.data());
    ValueDescriptor exact{0, 2, nullptr, bytes, 4, ChangeFlag::store};
    ValueDescriptor larger{0, 2, nullptr, bytes, 8, ChangeFlag::store};
    ValueDescriptor smaller{0, 2, nullptr, bytes, 3, ChangeFlag::store};
    // A size with no buffer to go with it counts as a mismatch, even though 4 is the right number
    // for two elements.
    ValueDescriptor sizeWithoutBuffer{0, 2, nullptr, nullptr, 4, ChangeFlag::store};
    EXPECT_EQ(userbase_getValue(PAR_MEMORY_STATE, argumentOf(&exact)), kHandedBack);
    EXPECT_EQ(userbase_getValue(PAR_MEMORY_STATE, argumentOf(&larger)), UserbaseCode::sizeMismatch);
    EXPECT_EQ(userbase_getValue(PAR_MEMORY_STATE, argumentOf(&sizeWithoutBuffer)), UserbaseCode::sizeMismatch);
    EXPECT_EQ(userbase_changeValue(PAR_MEMORY_STATE, argumentOf(&larger)), 0);
    EXPECT_EQ(userbase_changeValue(PAR_MEMORY_STATE, argumentOf(&smaller)), UserbaseCode::sizeMismatch);
    // A count of kAllElements does not go together with a value buffer, so change answers
    // sizeMismatch.
    ValueDescriptor allWithBuffer{0, kAllElements, nullptr, bytes, 8, ChangeFlag::store};
    EXPECT_EQ(userbase_changeValue(PAR_MEMORY_STATE, argumentOf(&allWithBuffer)), UserbaseCode::sizeMismatch);
}

TEST_F(UserbaseValuesTest, StoredTextEndsWithinItsElement) {
    std::array<char, 15> label;
    // All 15 bytes are filled, so the text arrives without a terminator. The store keeps 14
    // characters and ends the text in the last byte of the element.
    label.fill('X');
    ValueDescriptor v{3, 1, nullptr, reinterpret_cast<std::uint8_t*>(label.data()), 15, ChangeFlag::store};
    ASSERT_EQ(userbase_changeValue(PAR_MODULE_LABELS, argumentOf(&v)), 0);
    std::array<char, 45> read{};
    // Reading three elements from 2 on puts element 3 at bytes 15 to 29 and element 4 at byte 30.
    // Without a terminator in byte 29 the string would come out 15 characters long; the zero at
    // byte 30 shows that the neighbour was not written.
    ValueDescriptor back{2, 3, nullptr, reinterpret_cast<std::uint8_t*>(read.data()), 45, 0};
    ASSERT_EQ(userbase_getValue(PAR_MODULE_LABELS, argumentOf(&back)), kHandedBack);
    EXPECT_EQ(std::string(read.data() + 15), std::string(14, 'X'));
    EXPECT_EQ(read[30], '\0');
}

TEST_F(UserbaseValuesTest, AttributeByteOfTheWholeParameter) {
    std::array<std::uint8_t, 1> marked{16};
    std::array<std::int32_t, 1> time{900};
    ValueDescriptor v{0, 1, marked.data(), reinterpret_cast<std::uint8_t*>(time.data()), 4, ChangeFlag::store};
    ASSERT_EQ(userbase_changeValue(PAR_MEASURE_TIME, argumentOf(&v)), 0);
    std::array<std::uint8_t, 1> attribute{};
    // No buffer together with size 0 is accepted and asks for the attribute byte alone, unlike a
    // missing buffer with size 4.
    ValueDescriptor read{0, 1, attribute.data(), nullptr, 0, 0};
    ASSERT_EQ(userbase_getValue(PAR_MEASURE_TIME, argumentOf(&read)), kHandedBack);
    EXPECT_EQ(attribute[0], 16);

    std::array<std::uint8_t, 1> nonZero{1};
    std::array<std::int32_t, 1> frequency{5};
    // PAR_FREQUENCY takes no attribute other than zero. The refusal covers the whole change: the 5
    // that came with the attribute is not stored either.
    ValueDescriptor refused{0, 1, nonZero.data(), reinterpret_cast<std::uint8_t*>(frequency.data()), 4,
                            ChangeFlag::store};
    EXPECT_EQ(userbase_changeValue(PAR_FREQUENCY, argumentOf(&refused)), UserbaseCode::attributeNotZero);
    EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{100000000});
}

TEST_F(UserbaseValuesTest, DefaultAndResetDataAreReadable) {
    // Moves the current value away from the default, so that 100000000 below can only have come
    // from the default data.
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {7}), 0);
    std::array<std::uint32_t, 1> value{};
    ValueDescriptor v{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(value.data()), 4, 0};
    ASSERT_EQ(userbase_getDefault(PAR_FREQUENCY, argumentOf(&v)), kHandedBack);
    EXPECT_EQ(value[0], 100000000u);
    // The value still holds 100000000 from the call before, so a 0 proves that zeros were written
    // and not that the buffer was left alone.
    ASSERT_EQ(userbase_getReset(PAR_MEMORY_FREQUENCY, argumentOf(&v)), kHandedBack);
    EXPECT_EQ(value[0], 0u);  // no reset data: zeros
}

TEST_F(UserbaseValuesTest, CurrentParameterIsTheOneNamedLast) {
    ParameterReference reference{};
    ASSERT_EQ(userbase_getReference(PAR_MODULE_LABELS, argumentOf(&reference)), kHandedBack);
    ASSERT_EQ(userbase_getReference(kernel::kCurrentInstance, argumentOf(&reference)), kHandedBack);
    EXPECT_EQ(reference.valueType, 4);
    EXPECT_EQ(reference.elementSize, 15);
    EXPECT_EQ(reference.elementCount, 20);
    EXPECT_EQ(reference.screenParameter, PAR_MODULE_LABELS);
    EXPECT_EQ(reference.fixed, (std::array<std::uint16_t, 3>{0, 7, 2}));
    // Parameters run from 0 to 192, so 193 is the first bad instance. Naming it still makes it the
    // current one, which is why the next call through kCurrentInstance is refused instead of
    // falling back to PAR_MODULE_LABELS.
    EXPECT_EQ(userbase_getReference(193, argumentOf(&reference)), UserbaseCode::badInstance);
    EXPECT_EQ(userbase_getReference(kernel::kCurrentInstance, argumentOf(&reference)),
              UserbaseCode::currentNotParameter);
}

TEST_F(UserbaseValuesTest, TestOverloadVisitsEveryParameterOnce) {
    OverloadWords words{};
    std::size_t visited = 0;
    // Each call leaves the following parameter in words.next, and kNoParameter ends the chain, so
    // the loop needs no count of its own.
    for (Instance p = 0; p != kNoParameter; p = static_cast<Instance>(words.next)) {
        ASSERT_EQ(userbase_testOverload(p, argumentOf(&words)), kHandedBack);
        ++visited;
    }
    EXPECT_EQ(visited, 193u);
    ASSERT_EQ(userbase_testOverload(PAR_FREQUENCY, argumentOf(&words)), kHandedBack);
    // The mask differs by parameter: 0x7FF has eleven bits set, while PAR_LEVEL answers 0x1FF with
    // nine and lacks the two bits of 0x600.
    EXPECT_EQ(words.replaceable, 0x7FF);
    ASSERT_EQ(userbase_testOverload(PAR_LEVEL, argumentOf(&words)), kHandedBack);
    EXPECT_EQ(words.replaceable, 0x1FF);
}

// Only the outermost begin and the matching end send a mark, so four successful calls leave two
// messages. The fifth call finds no frame open; it is refused and sends nothing.
TEST_F(UserbaseValuesTest, MeasureFramesNest) {
    ASSERT_EQ(userbase_beginMeasureFrame(PAR_LEVEL, kernel::kNoArgument), 0);
    ASSERT_EQ(userbase_beginMeasureFrame(PAR_LEVEL, kernel::kNoArgument), 0);
    ASSERT_EQ(userbase_endMeasureFrame(PAR_LEVEL, kernel::kNoArgument), 0);
    ASSERT_EQ(userbase_endMeasureFrame(PAR_LEVEL, kernel::kNoArgument), 0);
    EXPECT_EQ(userbase_endMeasureFrame(PAR_LEVEL, kernel::kNoArgument), UserbaseCode::noOpenFrame);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    std::uint16_t begin = 0;
    std::uint16_t end = 0;
    readFrameMark(sent[0].data(), begin);
    readFrameMark(sent[1].data(), end);
    EXPECT_EQ(begin, kFrameBegin);
    EXPECT_EQ(end, kFrameEnd);
    EXPECT_EQ(sent[0].instance(), PAR_LEVEL);
}

// Leaves the store unstarted, so that each test can run init, install and load itself and act
// between those steps.
class UserbaseInstalledOnlyTest : public StoreTest {};

TEST_F(UserbaseInstalledOnlyTest, NotLoadedParameterServesOnlyItsDescription) {
    ASSERT_EQ(userbase_init(kernel::kWholeModule, kernel::kNoArgument), 0);
    std::int16_t driverIndex = 9;
    kernel::nonvolatile_initDriver(kernel::kWholeModule, argumentOf(&driverIndex));
    ASSERT_EQ(userbase_install(kernel::kWholeModule, kernel::kNoArgument), 0);
    std::array<std::uint32_t, 1> value{};
    // The same descriptor serves all three calls. The store flag matters to the change and does
    // not keep getDefault from handing back.
    ValueDescriptor v{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(value.data()), 4, ChangeFlag::store};
    EXPECT_EQ(userbase_getValue(PAR_FREQUENCY, argumentOf(&v)), UserbaseCode::notLoaded);
    EXPECT_EQ(userbase_changeValue(PAR_FREQUENCY, argumentOf(&v)), UserbaseCode::notLoaded);
    EXPECT_EQ(userbase_getDefault(PAR_FREQUENCY, argumentOf(&v)), kHandedBack);
    EXPECT_EQ(value[0], 100000000u);
    ParameterReference reference{};
    EXPECT_EQ(userbase_getReference(PAR_FREQUENCY, argumentOf(&reference)), kHandedBack);
    EXPECT_EQ(userbase_reload(kernel::kWholeModule, kernel::kNoArgument), UserbaseCode::outOfOrder);
}

// Leaves no trace in FakePrcsim::events, so an empty list after a change shows that this routine
// took the place of the original drain.
Result answerOne(Instance, const DrainEvent*) { return 1; }

TEST_F(UserbaseInstalledOnlyTest, DrainSetBetweenInitAndInstallStays) {
    ASSERT_EQ(userbase_init(kernel::kWholeModule, kernel::kNoArgument), 0);
    const Drain callback{DrainClass::Callback, answerOne, PAR_FREQUENCY, 0};
    // Has to follow init, which copies the ROM drains and would overwrite a drain set earlier.
    // Install and load then leave it in place.
    ASSERT_EQ(userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&callback)), 0);
    installAndLoad();
    OverloadWords words{};
    userbase_testOverload(PAR_FREQUENCY, argumentOf(&words));
    EXPECT_EQ(words.replaced, 0);  // in force, but no longer flagged
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {1}), 0);
    EXPECT_TRUE(FakePrcsim::events.empty());

    startStore();  // Init copies the ROM drains again
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {2}), 0);
    EXPECT_EQ(FakePrcsim::events.size(), 1u);
}

// Init alone is enough for setting drains; neither install nor load has run here.
TEST_F(UserbaseInstalledOnlyTest, DrainAcceptance) {
    ASSERT_EQ(userbase_init(kernel::kWholeModule, kernel::kNoArgument), 0);
    const Drain none = kNoDrain;
    const Drain badClass{static_cast<DrainClass>(77), nullptr, 3, 0};
    const Drain process{DrainClass::Process, nullptr, 12, 0};
    // A parameter that is told of changes needs a value drain.
    EXPECT_EQ(userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&none)), UserbaseCode::drainNotAcceptable);
    EXPECT_EQ(userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&badClass)), UserbaseCode::drainNotAcceptable);
    // Only a parameter the interface may change has a check drain.
    EXPECT_EQ(userbase_setCheckDrain(PAR_LEVEL, argumentOf(&process)), UserbaseCode::drainNotAcceptable);
    EXPECT_EQ(userbase_setCheckDrain(PAR_LEVEL, argumentOf(&none)), 0);
    EXPECT_EQ(userbase_setCheckDrain(PAR_FREQUENCY, argumentOf(&process)), 0);
}

}  // namespace
}  // namespace paramdb::testing
