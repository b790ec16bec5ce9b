// The program's configuration lines: each keyword sets its global by its own rule.
#include <gtest/gtest.h>

#include <string>

#include "igm_sdk/common/globals.h"
#include "kelvora/kelvora.h"

using namespace kelvora;

namespace {

// Feeds keyword and value pairs to MyConfig one at a time and checks the global that each keyword
// sets. The helper takes its strings by value because MyConfig is given writable character
// buffers, which a literal could not supply. Nothing here resets the globals between calls, so an
// expectation may rest on the value left by the call before it.
void configure(std::string keyword, std::string value) {
    MyConfig(keyword.data(), value.data());
}

TEST(ConfigHandler, NumericKeys) {
    configure("NODES", "4");
    EXPECT_EQ(nodes, 4);
    // 300 - 256 = 44, and 44 is within the limit of 127, so it stays. The 200 below fits in 8 bits
    // but lies above 127, so it ends at 127.
    configure("TOTAL_NPCS", "300"); // kept in 8 bits
    EXPECT_EQ(total_npcs, 44);
    configure("TOTAL_NPCS", "200"); // past what the count holds
    EXPECT_EQ(total_npcs, 127);
    configure("TOTAL_NPCS", "0");
    EXPECT_EQ(total_npcs, 0);
    configure("POLLTIME", "");
    EXPECT_EQ(polltime, 0);
    configure("POLLTIME", "many");
    EXPECT_EQ(polltime, 0);
    configure("POLLTIME", "50");
    EXPECT_EQ(polltime, 50);
}

TEST(ConfigHandler, ShowUninstalledIsOffOnlyForFalse) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"FALSE", 0}, {"false", 0}, {"no", 1}, {"TRUE", 1}, {"", 1}};
    for (const auto& c : cases) {
        configure("SHOWUNINSTALLED", c.value);
        EXPECT_EQ(showuninstalled, c.expected) << c.value;
    }
}

TEST(ConfigHandler, Multitasker) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"DV", 5}, {"win", 6}, {"Os2", 7}, {"none", 0}, {"DOS", 0}};
    for (const auto& c : cases) {
        configure("MULTITASKER", c.value);
        EXPECT_EQ(time_op, c.expected) << c.value;
    }
}

TEST(ConfigHandler, DoorDirGetsItsSeparator) {
    configure("DOORDIR", "/srv/doors/kelvora");
    EXPECT_STREQ(doorpath, "/srv/doors/kelvora/");
    configure("DOORDIR", "/srv/doors/kelvora/");
    EXPECT_STREQ(doorpath, "/srv/doors/kelvora/");
}

TEST(ConfigHandler, DoorDirIsKeptWholeOrRefused) {
    // 506 characters, 507 with the separator, which still fits in doorpath.
    const std::string deep = "/srv/" + std::string(250, 'd') + "/" + std::string(250, 'k');
    configure("DOORDIR", deep);
    EXPECT_EQ(doorpath, deep + "/");
    // A cut directory would be another realm's: the one in force stays.
    ::testing::internal::CaptureStderr();
    configure("DOORDIR", "/" + std::string(sizeof doorpath, 'x'));
    // This value would fit with its terminator alone; the separator is the one character too many.
    configure("DOORDIR", std::string(sizeof doorpath - 1, 'y')); // no room for the separator
    const std::string refused =
        "DOORDIR in the configuration file is longer than a path may be; not used.\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused + refused);
    EXPECT_EQ(doorpath, deep + "/");
}

TEST(ConfigHandler, UnknownKeywordsChangeNothing) {
    configure("NODES", "3");
    // A longer word that merely begins with NODES must not match it.
    configure("NODESX", "9");
    configure("SYSOPNAME", "Someone");
    EXPECT_EQ(nodes, 3);
}

} // namespace
