// The board's count of callers in the arena: counted from the markers when the
// shared count is missing, old or not one of ours, taken as it stands while it is
// fresh, and always within the board.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "deeds_fixture.h"
#include "igm_sdk/npcs/turn_chance.h"

using namespace kelvora;

namespace {

class TurnChanceTest : public deeds_test::RealmTest {
  protected:
    // Dates ARENA.CNT seconds from now (negative: in the past).
    void date_count(int seconds) const {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        const timespec times[2] = {{now.tv_sec + seconds, 0}, {now.tv_sec + seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path("ARENA.CNT").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(TurnChanceTest, CountsTheMarkersOnceAndSharesTheCountWhileItIsFresh) {
    mark("INCHAT", 1);
    mark("INCHAT", 3);
    EXPECT_EQ(arena_callers_counted(), 2);
    EXPECT_EQ(read_file("ARENA.CNT"), "2\n");
    EXPECT_FALSE(exists("ARENACNT.1"));

    // Another caller comes in: the count stands until it is a few seconds old.
    mark("INCHAT", 4);
    EXPECT_EQ(arena_callers_counted(), 2);
    date_count(-kArenaCountSeconds - 2);
    EXPECT_EQ(arena_callers_counted(), 3);
    EXPECT_EQ(read_file("ARENA.CNT"), "3\n");

    // Dated well ahead by a machine whose clock disagrees: counted here.
    std::filesystem::remove(path("INCHAT.4"));
    date_count(kArenaCountSeconds + 60);
    EXPECT_EQ(arena_callers_counted(), 2);
}

TEST_F(TurnChanceTest, ACountFromAnotherNodeIsTakenWithinTheBoard) {
    mark("INCHAT", 1);
    const std::pair<const char*, int> counts[] = {{"3\n", 3}, {"4", 4}, {"0\n", 1}, {"999\n", 4}};
    for (const auto& [text, expected] : counts) {
        write_file("ARENA.CNT", text);
        EXPECT_EQ(arena_callers_counted(), expected) << text;
    }
}

TEST_F(TurnChanceTest, WhatIsNoCountOfOursIsCountedAgainAndReplaced) {
    mark("INCHAT", 1);
    mark("INCHAT", 2);
    const char* texts[] = {
        "", "three\n", "3\nx", "-3\n", "3 \n", "123456\n", "22222222222222222222222\n"};
    for (const char* text : texts) {
        write_file("ARENA.CNT", text);
        EXPECT_EQ(arena_callers_counted(), 2) << '"' << text << '"';
        EXPECT_EQ(read_file("ARENA.CNT"), "2\n") << '"' << text << '"';
    }

    // A FIFO never holds the count up, and is replaced.
    std::filesystem::remove(path("ARENA.CNT"));
    ASSERT_EQ(mkfifo(path("ARENA.CNT").c_str(), 0600), 0);
    EXPECT_EQ(arena_callers_counted(), 2);
    EXPECT_EQ(read_file("ARENA.CNT"), "2\n");

    // Nor is a count read through a link, which is replaced, not written through.
    write_file("elsewhere", "4\n");
    std::filesystem::remove(path("ARENA.CNT"));
    std::filesystem::create_symlink(path("elsewhere"), path("ARENA.CNT"));
    EXPECT_EQ(arena_callers_counted(), 2);
    EXPECT_FALSE(std::filesystem::is_symlink(path("ARENA.CNT")));
    EXPECT_EQ(read_file("elsewhere"), "4\n");

    // A directory in its place cannot be replaced: the count is this node's own.
    std::filesystem::remove(path("ARENA.CNT"));
    std::filesystem::create_directory(path("ARENA.CNT"));
    mark("INCHAT", 3);
    EXPECT_EQ(arena_callers_counted(), 3);
    EXPECT_FALSE(exists("ARENACNT.1"));
}

} // namespace
