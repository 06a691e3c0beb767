// What the operator reads when one of the firmware's servers cannot listen
// on the host, and which faces the firmware then notes as not available.

#include "platform/net/server_notices.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/host_binding.h"

namespace net::testing {
namespace server_notices_test {

class ServerNotices : public ::testing::Test {
protected:
    ServerNotices() {
        host::SetListenAddress(INADDR_LOOPBACK);
        host::MapPort(5555, 15555);
    }
    ~ServerNotices() override { host::ResetBindings(); }

    static std::string cannotListen(const host::Face& face, int stackError) {
        ::testing::internal::CaptureStderr();
        host::TellCannotListen(face, 5555, stackError);
        return ::testing::internal::GetCapturedStderr();
    }

    const host::Face scpi{"SCPI", "--scpi-port", "--scpi-bind", true};
};

// Where it would have listened (the host's address and port, not the
// receiver's), the host's own words for the reason, and what to change for
// that reason: the port for one that is taken or not allowed, the address
// for one the host does not have, nothing for a lack of sockets.
TEST_F(ServerNotices, AFaceThatCannotListenSaysWhereWhyAndWhatToChange) {
    const std::string taken = std::strerror(EADDRINUSE);
    const std::string denied = std::strerror(EACCES);
    const std::string foreign = std::strerror(EADDRNOTAVAIL);
    const struct {
        int error;
        std::string said;
    } cases[] = {
        {kErrorAddressInUse, taken + "; --scpi-port moves it"},
        {kErrorAccess, denied + "; --scpi-port moves it"},
        {kErrorAddressNotAvailable, foreign + "; --scpi-bind gives it another address"},
        {kErrorTableFull, std::strerror(ENFILE)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cannotListen(scpi, c.error), "firmware: SCPI cannot listen on 127.0.0.1:15555: " + c.said + "\n");
    }
}

// Each face is noted once, in the order they failed, and no longer once it
// listens (the SCPI server moved to a free port).
TEST_F(ServerNotices, TheFacesNotListeningAreNotedOnceEachUntilTheyListen) {
    const host::Face web{"web file server", "--web-port", "--web-bind"};
    cannotListen(scpi, kErrorAddressInUse);
    cannotListen(web, kErrorAddressInUse);
    cannotListen(scpi, kErrorAddressInUse);
    EXPECT_EQ(host::FacesNotListening(), (std::vector<std::string>{"SCPI", "web file server"}));
    host::NoteListening("SCPI", true);
    EXPECT_EQ(host::FacesNotListening(), std::vector<std::string>{"web file server"});
    host::ResetBindings();
    EXPECT_TRUE(host::FacesNotListening().empty());
}

}  // namespace server_notices_test
}  // namespace net::testing
