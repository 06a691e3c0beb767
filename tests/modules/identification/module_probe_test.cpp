// The module probe against small racks: which modules land in the
// registry, with which type and fitted state.

#include <algorithm>
#include <cctype>

#include "modules/buses/i2c_bus.h"
#include "modules/identification/module_probe.h"
#include "board_fixture.h"
#include "platform/board/rack/id_image.h"

namespace modules::testing {
namespace {

// Fits identity memories, written as text, to addresses on a simulated I2C bus, scans the bus and
// compares the resulting registry with a list of type, address and fitted state. The lists are
// compared in order, so they also pin the sequence in which modules are registered: in the plain
// cases found ones first, then the required ones that were made up. Memories must be fitted before
// probe() runs the scan. A fitted state of 1 means identified, 0 means created without
// identification.
struct Found {
    std::uint32_t type;
    std::int32_t address;
    std::int32_t fitted;
    bool operator==(const Found&) const = default;
};

// Lets a failed comparison print readable values. std::hex stays in force on a stream, so std::dec
// must follow the address or the fitted state would print in hex too.
std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << "{type " << found.type << " at " << std::hex << found.address << std::dec << " fitted "
               << found.fitted << "}";
}

class ModuleProbeTest : public BoardTest {
protected:
    ModuleProbeTest() {
        publishShadow();
        SetUpCpm(port_);
        port_.Open();
    }

    void fit(std::int32_t address, const std::string& content) {
        board_.fitMemory(address, 1, board::idimage::readImage(content, 2048));
    }

    // The type is taken from the registry's output parameter during the walk, which First begins
    // and Next continues until it returns null.
    std::vector<Found> probe() {
        ScanModuleBuses(registry_, reader_);
        std::vector<Found> found;
        std::uint32_t type = 0;
        for (CModule* module = registry_.First(&type); module != nullptr; module = registry_.Next(&type)) {
            found.push_back({type, module->busAddress, module->fittedState});
        }
        return found;
    }

    // Each of the next two members points to the one before it, so the order of declaration is
    // also the safe order of construction and destruction.
    CI2cBus port_;
    CI2cAccess access_{&port_};
    CIdMemory reader_{&access_};
    CModuleRegistry registry_;
};

// The required rows, created without identification when nothing answers.
const std::vector<Found> kRequiredOnly = {
    {0x08, 0x1C0, 0}, {0x09, 0x190, 0}, {0x02, 0x2C0, 0}, {0x12, 0x2D0, 0},
    {0x0A, 0x0D0, 0}, {0x04, 0x3F0, 0}, {0x05, 0x0E0, 0}, {0x11, 0x0E0, 0},
};

TEST_F(ModuleProbeTest, NothingFittedGivesTheRequiredModulesWithoutIdentification) {
    EXPECT_EQ(probe(), kRequiredOnly);
}

TEST_F(ModuleProbeTest, FoundModulesAreIdentifiedAndTheMissingRequiredOnesMadeUp) {
    fit(0x1C0, "identity order 40410020 variant 0");
    fit(0x3F0, "identity order 40410610 variant 0");  // an LED board stands for type 4
    fit(0x3E0, "identity order 40410700 variant 0");
    const std::vector<Found> found = probe();
    // Type 0x0C is not among the required ones and appears because it was found. The made-up rest
    // keeps the order of kRequiredOnly, without 0x08 and 0x04.
    const std::vector<Found> expected = {
        {0x08, 0x1C0, 1}, {0x0C, 0x3E0, 1}, {0x04, 0x3F0, 1}, {0x09, 0x190, 0}, {0x02, 0x2C0, 0},
        {0x12, 0x2D0, 0}, {0x0A, 0x0D0, 0}, {0x05, 0x0E0, 0}, {0x11, 0x0E0, 0},
    };
    EXPECT_EQ(found, expected);
    EXPECT_STREQ(registry_.FindByType(4)->identity.name(), "LED BOARD");
}

struct BadMemory {
    const char* what;
    const char* content;
};

class BadMemoryTest : public ModuleProbeTest, public ::testing::WithParamInterface<BadMemory> {};

// A memory that answers but is not valid, or not in the catalogue, gets the
// module of its address, not identified.
TEST_P(BadMemoryTest, GivesTheModuleOfItsAddressWithoutIdentification) {
    // The address is the one where order number 40410700 is identified as type 0x0C in the test
    // above.
    fit(0x3E0, GetParam().content);
    std::vector<Found> expected = kRequiredOnly;
    expected.insert(expected.begin(), Found{0x0C, 0x3E0, 0});
    std::vector<Found> found = probe();
    // Brings the 0x0C entry to the front and keeps the others in sequence, so the test does not
    // depend on where the scan registers it.
    std::stable_partition(found.begin(), found.end(), [](const Found& f) { return f.type == 0x0C; });
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Memories, BadMemoryTest,
    ::testing::Values(BadMemory{"type 0", "identity type 0 order 40410700"},
                      BadMemory{"type 100", "identity type 100 order 40410700"},
                      BadMemory{"bad identity checksum", "identity order 40410700 checksum 0x1234"},
                      BadMemory{"unknown order number", "identity order 12345678"},
                      BadMemory{"wrong variant", "identity order 40410700 variant 3"}),
    [](const auto& param) {
        // Test names may hold only letters, digits and underscores, so "type 0" becomes "type0".
        // The names must still differ from each other after this.
        std::string name = param.param.what;
        std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        return name;
    });

TEST_F(ModuleProbeTest, AnIdentityFoundAtAnotherAddressIsIdentifiedInTheSecondPass) {
    fit(0x1A0, "identity order 40410030 variant 1");  // row 22, expected at 0x1C0
    const std::vector<Found> found = probe();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), (Found{0x08, 0x1A0, 1}));
    // Eight is the size of kRequiredOnly; a second FRONTEND 1 would make nine.
    EXPECT_EQ(registry_.count(), 8) << "FRONTEND 1 is there, so it is not made up again";
}

TEST_F(ModuleProbeTest, FactoriesNameTheModuleByVariant) {
    fit(0x2C0, "identity order 40410110 variant 1");
    fit(0x0E0, "identity order 40410800 variant 1");
    probe();
    EXPECT_STREQ(registry_.FindByType(2)->identity.name(), "IF SECTION.2");
    EXPECT_STREQ(registry_.FindByType(5)->identity.name(), "REM RS232.2");
    EXPECT_STREQ(registry_.FindByType(0x11)->identity.name(), "REMOTE RS232");
    // One memory at 0x0E0 identifies type 5 alone. Type 0x11 shares the address but is made up,
    // with this placeholder order number.
    EXPECT_EQ(registry_.FindByType(0x11)->identity.orderNumber(), 99999999u);
}

}  // namespace
}  // namespace modules::testing
