// The web file server's MIME types and its registry of CGI handlers.

#include <gtest/gtest.h>

#include <string>

#include "links/web/cgi_registry.h"
#include "links/web/web_file_server.h"
#include "platform/ose/ose_host.h"

namespace links::web {
namespace web_file_server_test {

TEST(WebsiMimeTypeTest, TheNamesLastExtensionChoosesTheType) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"index.html", "text/html"},  {"notes.txt", "text/plain"}, {"ovs.jar", "application/octet-stream"},
        {"a.class", "application/octet-stream"}, {"x.tar.gif", "image/gif"}, {"Test.bmp", "image/bmp"},
        {"p.png", "image/png"},       {"dir.cgi", "text/html"},    {"ant01.bin", "text/html"},
        {"README", "text/html"},      {"page.HTML", "text/html"},  {"a.JAR", "text/html"},
        {"txt", "text/plain"},        {"", "text/plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(WebsiMimeType(c.name), c.type) << c.name;
}

TEST(CgiRegistryTest, TwentyNamesOfUpToTwentyCharacters) {
    ose::host::Kernel kernel;
    WebsiCgiReset();
    EXPECT_EQ(WebsiCgiRegister("", 7, 1), -1);
    EXPECT_EQ(WebsiCgiRegister(std::string(21, 'n'), 7, 1), -1);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(WebsiCgiRegister("h" + std::to_string(i), 7, 100 + i), i);
    EXPECT_EQ(WebsiCgiRegister("one more", 7, 1), -2);
    EXPECT_EQ(WebsiCgiFind("h7"), 7);
    EXPECT_EQ(CgiEntry(7).signalNumber, 107u);
    EXPECT_EQ(WebsiCgiUnregister(7), 0);
    EXPECT_EQ(WebsiCgiFind("h7"), -1);
    EXPECT_EQ(WebsiCgiUnregister(20), -1);
    EXPECT_EQ(WebsiCgiRegister(std::string(20, 'n'), 8, 2), 7) << "the first free entry";
    WebsiCgiClear();
    EXPECT_EQ(WebsiCgiFind(std::string(20, 'n')), -1);
}

}  // namespace web_file_server_test
}  // namespace links::web
