// The roster of warriors: which records it holds, under which numbers, and what
// building it leaves behind.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/roster.h"
#include "store_fixture.h"

using namespace kelvora;

namespace {

using store_test::warrior;
using Entries = std::vector<std::pair<std::string, int>>;

// Builds small PLAYER.DAT and NPC.DAT files, runs GetPlayersList and walks the global linked list
// it leaves in list. The argument decides whether the non-players are added after the callers, and
// is_npc tells the two apart, as each source numbers its records from 0. The list outlives the
// call, so it is freed after every test.
class RosterTest : public store_test::StoreTest {
  protected:
    void TearDown() override { free_players_list(); }

    void write_named(const std::string& file, const std::vector<const char*>& names) {
        std::vector<PlayerRecord> recs;
        for (const char* name : names) {
            recs.push_back(warrior(name, "Someone"));
        }
        write_host_file(file, recs);
    }
    // (name, account) of every entry of one source, in roster order.
    static Entries entries(int is_npc) {
        Entries out;
        for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
            if (entry->is_npc == is_npc) {
                out.emplace_back(entry->name, entry->account);
            }
        }
        return out;
    }
    static int length() {
        int count = 0;
        for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
            ++count;
        }
        return count;
    }
};

TEST_F(RosterTest, CallersThenNonPlayersWithTheirOwnNumbers) {
    write_named("PLAYER.DAT", {"Ann", "`2Bob", "Cid", "X", "Dee"});
    write_named("NPC.DAT", {"x", "Grendel", "`4Beowulf"});
    GetPlayersList(1);
    // Skipped records still use up their number: X is left out, yet Dee keeps account 4, her
    // position in the file. Colour codes are gone from the names.
    EXPECT_EQ(entries(0), (Entries{{"Ann", 0}, {"Bob", 1}, {"Cid", 2}, {"Dee", 4}}));
    // The first record is kept whatever its name only among the callers.
    EXPECT_EQ(entries(1), (Entries{{"Grendel", 1}, {"Beowulf", 2}}));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->is_npc, 0) << "callers come first";
    EXPECT_EQ(length(), 6);
}

TEST_F(RosterTest, FirstRecordIsKeptEvenWhenNamedX) {
    write_named("PLAYER.DAT", {"X", "Ann", "x"});
    GetPlayersList(0);
    // Record 0 stays although it is named X; the later x is dropped, so the marker is matched in
    // either case.
    EXPECT_EQ(entries(0), (Entries{{"X", 0}, {"Ann", 1}}));
    EXPECT_FALSE(exists("NPC.DAT")) << "no second pass was asked for";
}

TEST_F(RosterTest, MissingNpcFileIsCreatedEmptyAndAddsNothing) {
    write_named("PLAYER.DAT", {"Ann"});
    GetPlayersList(1);
    EXPECT_EQ(length(), 1);
    ASSERT_TRUE(exists("NPC.DAT"));
    EXPECT_EQ(size_of("NPC.DAT"), 0u);
}

TEST_F(RosterTest, MissingPlayerFileGivesAnEmptyRosterSilently) {
    write_named("NPC.DAT", {"Grendel"});
    GetPlayersList(1);
    // Without a player file the build yields nothing at all, not even Grendel from the other file.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(output(), "");
}

TEST_F(RosterTest, RebuildingLeavesOneRoster) {
    write_named("PLAYER.DAT", {"Ann", "Bob"});
    write_named("NPC.DAT", {"Grendel"});
    GetPlayersList(1);
    GetPlayersList(1);
    // Three entries and not six: the second build replaces the first instead of adding to it.
    EXPECT_EQ(length(), 3);
    free_players_list();
    EXPECT_EQ(list, nullptr);
}

TEST_F(RosterTest, OnlyWholeNamesAtTheEndOfTheFileCount) {
    write_named("PLAYER.DAT", {"Ann", "Bob"});
    // Adds four bytes, a length of 3 and "Cid", as a record cut off after its name. The literal is
    // split because C is a hex digit and would otherwise be read as part of the \x03 escape.
    write_file("PLAYER.DAT", read_file("PLAYER.DAT") + std::string("\x03"
                                                                   "Cid",
                                                                   4));
    GetPlayersList(0);
    EXPECT_EQ(entries(0), (Entries{{"Ann", 0}, {"Bob", 1}}));
}

// Sparse files far beyond what a realm holds, as a neighbour may leave them: the
// roster takes what the files can honestly hold, each number fitting its field.
TEST_F(RosterTest, FilesBeyondAnHonestSizeAreReadNoFurther) {
    write_named("PLAYER.DAT", {"Ann"});
    write_named("NPC.DAT", {"Grendel"});
    // Growing the file fills it with zeros, so the added records have empty names, which the
    // roster still counts.
    std::filesystem::resize_file(path("PLAYER.DAT"), 40000ull * kHostRecordSize);
    std::filesystem::resize_file(path("NPC.DAT"), 64ull << 20);
    GetPlayersList(1);
    int callers = 0;
    int others = 0;
    for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
        EXPECT_GE(entry->account, 0);
        ++(entry->is_npc != 0 ? others : callers);
    }
    // Accounts 0 to 32767 are the non-negative numbers of a 16-bit field, so the remaining 7232 of
    // the 40000 records are not listed.
    EXPECT_EQ(callers, 32768);
    EXPECT_EQ(others, 127);
    EXPECT_EQ(entries(1).front(), (std::pair<std::string, int>{"Grendel", 0}));
}

TEST_F(RosterTest, LockedPlayerFileIsReportedWithAnEmptyRoster) {
    write_named("PLAYER.DAT", {"Ann"});
    // Enough failures for every attempt of one open, so the player file is never opened.
    shared_file_fail_next_attempts(81);
    GetPlayersList(1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(output(), "\r\nGOPEN: ACCESS DENIED\n\rERROR OPENING " + path("PLAYER.DAT") + "\n\r");
    EXPECT_TRUE(logged("ERROR Opening: " + path("PLAYER.DAT")));
}

} // namespace
