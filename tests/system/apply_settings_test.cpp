// Edited remote-control settings on a receiver with a display panel: the
// warning "APPLY CHANGES?" asks before they take effect. YES moves the SCPI
// server to an edited LAN port; NO leaves it where it is.
//
// The edited copies are set as the set-up page of the interfaces sets
// them (the stored settings copied, then the port changed), and the
// warning is raised as its APPLY key raises it: by calls queued to the user
// interface's process. The answer is a key pressed on the panel.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/screen_parameters/parameter_module_number.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/net/host_binding.h"
#include "platform/board/rack/rack_description.h"
#include "screens/navigation/menu.h"
#include "screens/navigation/operation_argument.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace apply_settings_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kMemoryScanScreen = 18;
constexpr std::int16_t kWarningMenu = 57;
constexpr std::uint32_t kConstructed = 1;
constexpr std::int16_t kEditedLanPort = 263;
constexpr std::uint8_t kParameterCopy = 28;
constexpr std::uint8_t kPlaceUpdate = 6;
constexpr std::uint8_t kStartApplyWarning = 47;
// The APPLY key's control word: the warning asks whatever changed.
constexpr std::int16_t kApplyKey = -6;

// One connection attempt to the host port: whether nobody listens there.
bool refusesConnections(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    ::close(fd);
    return refused;
}

std::string withoutTerminator(std::string answer) {
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

class ApplySettingsTest : public DisplayPanelTest {
protected:
    ApplySettingsTest() : DisplayPanelTest("apply_settings") {}

    // The warning is a pop-up over the current menu.
    bool awaitWarning(bool up) {
        return awaitPanel([up] {
            return (screens::menu_constructionState(kWarningMenu) == kConstructed) == up &&
                   screens::menu_currentMenu() == kMainScreen;
        });
    }

    // Queues a call for the user interface's process, as a key's would be.
    template <typename Record>
    void queueCall(kernel::CallIdentifier call, kernel::Instance instance, const Record& record) {
        runner.inFirmware([&] {
            kernel::RamRequest block{kernel::kNotAModule, 0, 0};
            ASSERT_EQ(kernel::ram_alloc(4, kernel::argumentOf(&block)), kernel::kHandedBack);
            kernel::writeCall(kernel::blockOf(block.data), 0, call, instance, record);
            kernel::QueueEntry entry = block.data;
            ASSERT_EQ(kernel::queue_post(2, kernel::argumentOf(&entry)), kernel::kDone);
        });
    }

    static screens::OperationArgumentBytes operation(std::int16_t word) {
        return screens::writeOperationArgument(
            {word, kernel::kNone, 0, 0,
             kernel::storedAnswerAddress(kernel::kStoredNobodyAnswered, kernel::kNotAModule, 0, 0), 0});
    }

    // The LAN settings copied into their edited copies, the port changed,
    // and the warning raised.
    void editPortAndApply(std::int16_t port) {
        struct Pair {
            std::int16_t stored;
            std::int16_t edited;
            std::uint16_t count;
        };
        for (const Pair& pair : {Pair{PAR_LAN_ADDRESS, 262, 4}, Pair{PAR_LAN_PORT, kEditedLanPort, 1},
                                 Pair{PAR_LAN_SUBNET_MASK, 264, 4}, Pair{PAR_LAN_GATEWAY, 265, 4}}) {
            for (std::uint16_t element = 0; element < pair.count; ++element) {
                queueCall({paramdb::kParameterModule, kParameterCopy}, pair.stored,
                          paramdb::copyOrder(element, pair.edited, element));
            }
        }
        queueCall({129, kPlaceUpdate}, kEditedLanPort, operation(port));
        queueCall({129, kStartApplyWarning}, kernel::kSpecialInstance, operation(kApplyKey));
    }

};

TEST_F(ApplySettingsTest, YesMovesTheScpiServerToTheEditedPortAndNoKeepsIt) {
    constexpr std::uint16_t kDiscardedPort = 6001;
    constexpr std::uint16_t kAppliedPort = 6000;
    const std::uint16_t discardedHostPort = net::testing::freeHostPort();
    const std::uint16_t appliedHostPort = net::testing::freeHostPort();
    net::host::MapPort(kDiscardedPort, discardedHostPort);
    net::host::MapPort(kAppliedPort, appliedHostPort);
    std::vector<bool> warningShown;
    std::string portAfterNo;
    bool discardedPortDeaf = false;
    std::string portAfterYes;
    bool oldPortDeaf = false;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        // The start-up screen stands until the operating mode selects one.
        client.send("FREQ:MODE MSC\n");
        ASSERT_TRUE(awaitMenu(kMemoryScanScreen));
        client.send("FREQ:MODE CW\n");
        ASSERT_TRUE(awaitMenu(kMainScreen));

        editPortAndApply(static_cast<std::int16_t>(kDiscardedPort));
        // The box's YES and NO stand over SK2 and SK3.
        warningShown.push_back(awaitWarning(true));
        press({"SK3"});
        ASSERT_TRUE(awaitWarning(false));
        portAfterNo = withoutTerminator(ask(client, "SYST:COMM:LAN:PORT?"));
        discardedPortDeaf = refusesConnections(discardedHostPort);

        editPortAndApply(static_cast<std::int16_t>(kAppliedPort));
        warningShown.push_back(awaitWarning(true));
        press({"SK2"});
        ASSERT_TRUE(awaitWarning(false));
        TcpClient moved;
        ASSERT_TRUE(moved.connect(appliedHostPort));
        portAfterYes = withoutTerminator(ask(moved, "SYST:COMM:LAN:PORT?"));
        oldPortDeaf = refusesConnections(runner.scpiHostPort());
    });
    EXPECT_EQ(warningShown, (std::vector<bool>{true, true}));
    EXPECT_EQ(portAfterNo, "5555");
    EXPECT_TRUE(discardedPortDeaf);
    EXPECT_EQ(portAfterYes, "6000");
    EXPECT_TRUE(oldPortDeaf);
}

}  // namespace apply_settings_test
}  // namespace programs::testing
