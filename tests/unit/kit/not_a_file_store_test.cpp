// The account store when a FIFO, a link to /dev/zero or a directory stands where
// one of its files belongs: the openers refuse it at once and quietly, and the
// readers and writers above them take their documented "ERROR OPENING" way.
#include <cstdio>
#include <cstring>
#include <string>

#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "store_fixture.h"
#include "unit/platform/not_a_file.h"

using namespace kelvora;

namespace {

using NotAFileStoreTest = store_test::StoreTest;

TEST_F(NotAFileStoreTest, OpenersRefuseAtOnceWithoutAWord) {
    // Opening a FIFO normally blocks until its other end is opened, so the guard stands before the
    // first open of the test.
    HangGuard guard;
    const std::string file = path("GYPSY.DAT");
    for (const NotAFileCase& thing : kNotAFiles) {
        // The same path serves for each kind in turn and nothing here clears it, so
        // make_not_a_file has to put the new thing in place of the last one.
        ASSERT_TRUE(make_not_a_file(file, thing.kind)) << thing.name;
        // Three flag sets with two sharing types make six gopen calls for each thing, so reading,
        // appending and exclusive use are all refused.
        for (int flags : {kOpenBinary, kOpenText, kOpenBinary | kOpenAppend}) {
            for (int type : {kSharedRead, kExclusive}) {
                EXPECT_EQ(gopen(file.c_str(), flags, type), nullptr) << thing.name;
            }
        }
        // myopen's retries are for a file another node holds; this is none.
        for (const char* text : {"rb", "r+b", "w", "ab", "rt"}) {
            // myopen gets the mode in a writable array, not the literal itself. The longest one,
            // "r+b", takes four of the eight bytes.
            char mode[8];
            std::snprintf(mode, sizeof mode, "%s", text);
            EXPECT_EQ(myopen(file.c_str(), mode, ShareMode::deny_all), nullptr)
                << thing.name << ", " << text;
        }
        EXPECT_EQ(output(), "") << thing.name;
        // The mode "w" would create or empty an ordinary file, so this also shows that no refused
        // open put one in the thing's place.
        EXPECT_TRUE(still_not_a_file(file, thing.kind)) << thing.name;
    }
}

TEST_F(NotAFileStoreTest, RecordReadsAndWritesReportTheFile) {
    HangGuard guard;
    struct FileCase {
        const char* name;
        const char* expected; // on the caller's screen, with the path for %s
    };
    const FileCase files[] = {
        {"PLAYER.DAT", "ERROR OPENING %s\n\r"},
        {"PLAYERS.INV", "ERROR OPENING %s\n\r"},
        {"CURRENT.DAY", "ERROR OPENING %s to write current day.\n\r"},
    };
    for (const NotAFileCase& thing : kNotAFiles) {
        for (const FileCase& file : files) {
            // Each round starts from a sound PLAYER.DAT and neither of the other two files, so
            // that the thing made below is the only obstacle.
            write_host_file("PLAYER.DAT", {player});
            std::remove(path("PLAYERS.INV").c_str());
            std::remove(path("CURRENT.DAY").c_str());
            ASSERT_TRUE(make_not_a_file(path(file.name), thing.kind));
            const std::string where = std::string(thing.name) + " as " + file.name;

            // The name in rec is a marker: a failed read that still wrote into the record would
            // lose it.
            PlayerRecord rec = store_test::warrior("Kept", "Kept As It Was");
            GetPlayerInfo(&rec, 0, kSourceCallers);
            WritePlayerInfo(&player, 0, kSourceCallers);
            char expected[512];
            std::snprintf(expected, sizeof expected, file.expected, path(file.name).c_str());
            // The read and the write share one output, so the message may come from either of
            // them.
            EXPECT_NE(output().find(expected), std::string::npos) << where;
            // Only here is the record itself out of reach. With one of the other two files blocked
            // PLAYER.DAT can still be read, so rec may well change.
            if (std::strcmp(file.name, "PLAYER.DAT") == 0) {
                EXPECT_STREQ(rec.real_name, "Kept As It Was") << where;
                EXPECT_TRUE(logged("ERROR Opening: " + path(file.name))) << where;
            }
            EXPECT_TRUE(still_not_a_file(path(file.name), thing.kind)) << where;
            // The next round writes a real PLAYER.DAT to this path, so no FIFO, link or directory
            // may be left there.
            std::filesystem::remove_all(path(file.name));
        }
    }
}

TEST_F(NotAFileStoreTest, RosterKeepsTheCallersWhenTheNonPlayerFileIsNone) {
    HangGuard guard;
    write_host_file("PLAYER.DAT", {player, opponent});
    for (const NotAFileCase& thing : kNotAFiles) {
        ASSERT_TRUE(make_not_a_file(path("NPC.DAT"), thing.kind));
        GetPlayersList(1);
        int entries = 0;
        for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
            EXPECT_EQ(entry->is_npc, 0) << thing.name;
            ++entries;
        }
        // The two entries are player and opponent from PLAYER.DAT: the failure on NPC.DAT comes
        // with the callers already listed or still to be listed, and must cost neither of them.
        EXPECT_EQ(entries, 2) << thing.name;
        EXPECT_NE(output().find("ERROR OPENING " + path("NPC.DAT")), std::string::npos)
            << thing.name;
        // The list is global and is built anew for the next kind of thing, so this one is released
        // first.
        free_players_list();
    }
}

} // namespace
