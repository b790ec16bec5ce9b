// The sysop's run, `kelvora config`, on the local console: a setting changed and
// saved, and the module installed into LORD's list and taken out again, with the
// other modules' entries left as they were; and the console's own colours given
// back however the run ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuTitle = "Configuration";
// An entry is a command line and a title line, each ended by CR LF. The tests compare this text
// byte for byte, so it is written in binary mode.
constexpr const char* kOtherModule = "/games/other/other.exe *\r\nThe Other Module\r\n";

// Each test gets a fixture object of its own and with it a new realm, so an installed module or
// saved setting never carries over to the next test.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        std::ofstream(realm.lord_file("3RDPARTY.DAT"), std::ios::binary) << kOtherModule;
    }

    // A missing menu is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the caller gets the session either way.
    std::unique_ptr<PtySession> start_config() {
        auto console = realm.start_config();
        EXPECT_TRUE(console->wait_for(kMenuTitle)) << console->screen_text();
        return console;
    }

    // Quits the editor, answering the question to save with answer.
    static std::optional<int> quit(PtySession& console, const char* answer) {
        console.send("q");
        EXPECT_TRUE(console.wait_for("Save any changes")) << console.screen_text();
        console.send(answer);
        // A run that has not ended within the five seconds gives no status, which also fails the
        // callers' comparison with 0.
        return console.wait_exit(5s);
    }

    RealmFixture realm;
};

TEST_F(ConfigTest, ASettingIsSavedAndTheModuleInstalledThenUninstalled) {
    auto console = start_config();
    console->send("1");
    ASSERT_TRUE(console->wait_for("SysOp")) << console->screen_text();
    console->send("Lord Sysop\r");
    ASSERT_TRUE(console->wait_for("SysOp Name: Lord Sysop")) << console->screen_text();
    console->send("i");
    ASSERT_TRUE(console->wait_for("has been installed!")) << console->screen_text();
    console->send(" ");
    EXPECT_EQ(quit(*console, "y"), 0);

    const std::string config = read_file(realm.door_file("KELVORA.CFG")).value_or("");
    // The newline in the searched text pins the end of the value, so a longer name would not
    // match.
    EXPECT_NE(config.find("SysopName Lord Sysop\n"), std::string::npos) << config;
    EXPECT_NE(config.find("BBSDir " + realm.lord_dir() + "\n"), std::string::npos) << config;
    const std::string modules = read_file(realm.lord_file("3RDPARTY.DAT")).value_or("");
    // rfind from position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(modules.rfind(kOtherModule, 0), 0u) << modules; // kept, first
    const std::string entry = realm.door_dir() + "kelvora * " + realm.lord_dir();
    EXPECT_NE(modules.find(entry), std::string::npos) << modules;

    // Uninstalling in a second run means the entry has to be found from what the first run saved.
    console = start_config();
    console->send("u");
    ASSERT_TRUE(console->wait_for("has been uninstalled!")) << console->screen_text();
    console->send(" ");
    EXPECT_EQ(quit(*console, "y"), 0);
    EXPECT_EQ(read_file(realm.lord_file("3RDPARTY.DAT")).value_or(""), kOtherModule);
}

// The last colour change the program sent, escape character included; "" when none.
std::string last_colour_change(const std::string& output) {
    // Searches backwards, passing over sequences that are not colour changes. In
    // "\x1b[1;33mHi\x1b[2J" the last one ends in J, so the search resumes before it and returns
    // "\x1b[1;33m". At position 0 it must stop: at - 1 would wrap round and restart from the end.
    for (size_t at = output.rfind("\x1b["); at != std::string::npos;
         at = at == 0 ? std::string::npos : output.rfind("\x1b[", at - 1)) {
        const size_t end = output.find_first_not_of("0123456789;", at + 2);
        // A sequence cut off by the end of the output has no final letter and is skipped.
        if (end != std::string::npos && output[end] == 'm') {
            return output.substr(at, end + 1 - at);
        }
    }
    return "";
}

struct ConsoleEnding {
    const char* name;
    // A plain function pointer, so the lambdas given below cannot capture anything.
    void (*end)(PtySession& console);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ConsoleEnding's
// namespace.
void PrintTo(const ConsoleEnding& ending, std::ostream* out) {
    *out << ending.name;
}

class ConsoleColoursTest : public ConfigTest,
                           public ::testing::WithParamInterface<ConsoleEnding> {};

TEST_P(ConsoleColoursTest, TheConsoleGetsItsOwnColoursBack) {
    auto console = start_config();
    // Without this, a program that never coloured the console could pass.
    ASSERT_NE(last_colour_change(console->output()), "") << "the menu has its colours";
    GetParam().end(*console);
    // The exit is awaited before the output is read, so that a reset sent on the way out is
    // included. Any status will do.
    EXPECT_TRUE(console->wait_exit(5s).has_value());
    EXPECT_EQ(last_colour_change(console->output()), "\x1b[0m");
}

INSTANTIATE_TEST_SUITE_P(Endings, ConsoleColoursTest,
                         ::testing::Values(ConsoleEnding{"QuitWithoutSaving",
                                                         [](PtySession& console) {
                                                             console.send("q");
                                                             console.wait_for("Save any changes");
                                                             console.send("n");
                                                         }},
                                           ConsoleEnding{"QuitAndSave",
                                                         [](PtySession& console) {
                                                             console.send("q");
                                                             console.wait_for("Save any changes");
                                                             console.send("y");
                                                         }},
                                           ConsoleEnding{
                                               "Terminated",
                                               [](PtySession& console) { console.kill(SIGTERM); }}),
                         [](const ::testing::TestParamInfo<ConsoleEnding>& ending) {
                             // These become part of the test names, so they must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(ending.param.name);
                         });

} // namespace
} // namespace kelvora::e2e
