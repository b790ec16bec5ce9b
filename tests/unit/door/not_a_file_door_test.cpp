// The toolkit's own files when a FIFO, a link to /dev/zero, a directory or another
// user's link stands in their place: the configuration file cannot be accessed
// (and the start ends), loose art is not shown, and the session goes on without a
// log, which never writes through a link.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "door/config_reader.h"
#include "input_fixture.h"
#include "unit/platform/not_a_file.h"
#include "unit/platform/temp_dir.h"

namespace {

// Puts each kind of thing from kNotAFiles at the path of the configuration file, a loose art file
// or the log, and checks the toolkit by its return values, its words on stderr and what reaches
// the caller. The first two tests go through the kinds in a loop, on one toolkit and one path. The
// log test runs once per kind instead, so each kind meets a freshly reset toolkit.
class NotAFileDoorTest : public InputTest {
  protected:
    TempDir dir_;
};

TEST_F(NotAFileDoorTest, ConfigurationFileThatIsNoneEndsTheStart) {
    HangGuard guard;
    const std::string config = dir_ / "KELVORA.CFG";
    std::snprintf(od_control.config_file, sizeof od_control.config_file, "%s", config.c_str());
    for (const NotAFileCase& thing : kNotAFiles) {
        if (is_link(thing.kind) && !links_are_foreign()) {
            continue; // the tester's own link is the sysop's, and followed
        }
        ASSERT_TRUE(make_not_a_file(config, thing.kind));
        EXPECT_FALSE(door_read_config(config.c_str())) << thing.name;

        od_control.config_support = true;
        ::testing::internal::CaptureStderr();
        const int level = exit_level([] { od_init(); });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Unable to access configuration file.\n")
            << thing.name;
        EXPECT_EQ(level, 1) << thing.name;
        EXPECT_TRUE(still_not_a_file(config, thing.kind)) << thing.name;
    }
}

TEST_F(NotAFileDoorTest, LooseArtThatIsNoneIsNotShown) {
    HangGuard guard;
    od_init();
    const std::string art = dir_ / "KELV0001.ANS";
    for (const NotAFileCase& thing : kNotAFiles) {
        ASSERT_TRUE(make_not_a_file(art, thing.kind));
        EXPECT_FALSE(od_send_file(art.c_str())) << thing.name;
        EXPECT_EQ(memory_link_take_output(), "") << thing.name;
    }
}

class NotAFileLogTest : public NotAFileDoorTest,
                        public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFileLogTest, IsToldOnceAndTheSessionGoesOn) {
    HangGuard guard;
    const std::string log = dir_ / "KELV001.LOG";
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s", log.c_str());
    od_control.log_support = true;
    ASSERT_TRUE(make_not_a_file(log, GetParam().kind));
    ::testing::internal::CaptureStderr();
    od_init();
    EXPECT_FALSE(od_log_write("lost"));
    EXPECT_FALSE(od_log_write("lost again"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Unable to open log file " + log + ".\n" + log + " is " +
                  refusal_words(refusal_for(GetParam().kind, Links::refused)) + ".\n");
    od_printf("still here");
    EXPECT_EQ(memory_link_take_output(), "still here");
    EXPECT_TRUE(still_not_a_file(log, GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileLogTest, ::testing::ValuesIn(kNotAFiles),
                         [](const ::testing::TestParamInfo<NotAFileCase>& kind) {
                             // GoogleTest takes only letters, digits and underscores in a test's
                             // name, so the label is used here.
                             return std::string(kind.param.label);
                         });

} // namespace
