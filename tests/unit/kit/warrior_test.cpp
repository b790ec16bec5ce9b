// The warrior record in its files: what a read assembles, when the inventory part
// is reset, what a write stores (and refuses to store), and CURRENT.DAY.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "igm_sdk/store/warrior.h"
#include "store_fixture.h"

using namespace kelvora;

namespace {

using store_test::warrior;

// Fixture for the tests that read and write warrior records through a pair of files, one of
// fixed-size host records and one of inventory slots, both indexed by account number. The helpers
// fill the host file, read one record into a recognisable placeholder, and tell a reset inventory
// from a stored one.
class WarriorTest : public store_test::StoreTest {
  protected:
    // A host player file of count warriors named W0, W1, ... with real names
    // starting with their own letters.
    void write_players(int count) {
        // The first letter of the real name serves as the owner check of an inventory slot, so
        // each account gets its own: W0 is "Ann", W1 is "Bnn", W2 is "Cnn". Tests that plant a
        // slot must use the matching letter or the read resets it. The letters run out after 26
        // warriors.
        std::vector<PlayerRecord> recs;
        for (int i = 0; i < count; ++i) {
            const std::string name = "W" + std::to_string(i);
            const std::string real_name = std::string(1, static_cast<char>('A' + i)) + "nn";
            recs.push_back(warrior(name.c_str(), real_name.c_str()));
        }
        write_host_file("PLAYER.DAT", recs);
    }
    // Reads into a record already named "untouched", so a test can tell a read that left the
    // record alone from one that filled it. The return code is handed over only when a result
    // pointer is given.
    PlayerRecord read(int account, int source, int16_t* result = nullptr) {
        PlayerRecord rec = warrior("untouched", "untouched");
        const int16_t got = GetPlayerInfo(&rec, account, source);
        if (result != nullptr) {
            *result = got;
        }
        return rec;
    }
    // True only when the whole inventory part holds its reset values: empty slots, blank
    // description lines after the first, the two stock cries, no resurrections, and a reset day
    // equal to the record's own stat day. The first line is a parameter because it differs between
    // a slot that was reset and a file that could not be opened.
    bool has_default_inventory(const PlayerRecord& rec, const char* first_line) {
        for (int slot = 0; slot < kInventorySlots; ++slot) {
            if (rec.items[slot] != 0 || rec.item_counts[slot] != 0) {
                return false;
            }
        }
        for (int line = 1; line < kDescriptionLines; ++line) {
            if (rec.description[line][0] != '\0') {
                return false;
            }
        }
        return std::strcmp(rec.description[0], first_line) == 0 &&
               std::strcmp(rec.death_cry, "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!") == 0 &&
               std::strcmp(rec.victory_cry, "YES!, I knew I would conquer you.") == 0 &&
               rec.resurrections == 0 && rec.last_reset_day == rec.stat_day;
    }
};

TEST_F(WarriorTest, ReadAssemblesTheHostRecordAndItsInventory) {
    PlayerRecord stored = warrior("`2Sir `0Galahad", "Gary Galahad");
    stored.gems = 12;
    // A negative item number shows that the sign survives the trip through the file.
    stored.items[4] = -17;
    stored.item_counts[4] = 3;
    std::strcpy(stored.description[2], "A knight of the round table.");
    // The record under test is the second one, so a read that ignored the account number would
    // return "First".
    write_host_file("PLAYER.DAT", {warrior("First", "Fred"), stored});
    write_inventory("PLAYERS.INV", 1, stored);
    // The day is stored low byte first: 2A 01 is 0x012A, or 298. The explicit length fixes the
    // file at two bytes.
    write_file("CURRENT.DAY", std::string("\x2A\x01", 2));

    // Starts at a value the test does not expect back, so the 0 below must have been set by the
    // read.
    int16_t result = -9;
    const PlayerRecord rec = read(1, kSourceCallers, &result);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(rec.name, "`2Sir `0Galahad");
    // plain_name is the name without its colour codes: "`2" and "`0" are dropped from "`2Sir
    // `0Galahad".
    EXPECT_STREQ(rec.plain_name, "Sir Galahad");
    EXPECT_STREQ(rec.real_name, "Gary Galahad");
    EXPECT_EQ(rec.gems, 12);
    EXPECT_EQ(rec.account, 1);
    EXPECT_EQ(rec.is_npc, 0);
    EXPECT_EQ(rec.items[4], -17);
    EXPECT_EQ(rec.item_counts[4], 3);
    EXPECT_STREQ(rec.description[2], "A knight of the round table.");
    EXPECT_EQ(currentday, 0x012A);
    EXPECT_EQ(output(), "");
}

TEST_F(WarriorTest, NonPlayerWarriorsComeFromTheProgramsFiles) {
    write_host_file("NPC.DAT", {warrior("Grendel", "NPC 0"), warrior("Beowulf", "NPC 1")});
    const PlayerRecord rec = read(1, kSourceNpcs);
    EXPECT_STREQ(rec.plain_name, "Beowulf");
    EXPECT_EQ(rec.is_npc, 1);
    // Reading a non-player warrior also sets this global, so the read has an effect outside the
    // record it fills.
    EXPECT_EQ(opponent_node, -4);
    EXPECT_TRUE(exists("NPCS.INV")) << "the inventory file is created by the shared read";
    EXPECT_TRUE(has_default_inventory(rec, "A lonely warrior."));
}

TEST_F(WarriorTest, HostFileIsFoundWhateverItsLetterCase) {
    write_players(2);
    // With only the lower-case name present, both the read and the later write must find it. A
    // write that went by the upper-case name would leave a second player file, which the exists
    // check rules out.
    std::filesystem::rename(path("PLAYER.DAT"), path("player.dat"));
    EXPECT_STREQ(read(1, kSourceCallers).plain_name, "W1");
    PlayerRecord rec = read(1, kSourceCallers);
    rec.gold = 999;
    WritePlayerInfo(&rec, 1, kSourceCallers);
    EXPECT_FALSE(exists("PLAYER.DAT"));
    EXPECT_EQ(read(1, kSourceCallers).gold, 999);
}

TEST_F(WarriorTest, AccountsOutsideThePlayerFileAreInvalid) {
    write_players(3);
    // A record cut short at the end of the file does not count either.
    write_file("PLAYER.DAT", read_file("PLAYER.DAT") + std::string(100, 'x'));
    // With three whole records the valid accounts are 0 to 2. Account 3 would start at the 100
    // stray bytes, which are too few for a record, so it is refused just like 4 and 1000.
    for (const int account : {-1, 3, 4, 1000}) {
        int16_t result = 0;
        const PlayerRecord rec = read(account, kSourceCallers, &result);
        EXPECT_EQ(result, -1) << account;
        EXPECT_STREQ(rec.name, "untouched");
        // output() hands over the text written since it was last called, so each account is
        // matched against its own message alone.
        EXPECT_EQ(output(), std::to_string(account) +
                                " is an Invalid Account Number! List players for account "
                                "numbers.\n\r");
    }
}

TEST_F(WarriorTest, MissingHostFileIsReportedAndLeavesTheRecord) {
    int16_t result = -9;
    const PlayerRecord rec = read(0, kSourceCallers, &result);
    // A missing file still gives 0, unlike an account outside the file, which gives -1. The result
    // alone therefore does not show that a record was read; here the untouched record and the
    // messages do.
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(rec.name, "untouched");
    EXPECT_EQ(output(), "ERROR OPENING " + path("PLAYER.DAT") + "\n\r");
    EXPECT_TRUE(logged("ERROR Opening: " + path("PLAYER.DAT")));
    EXPECT_FALSE(exists("PLAYER.DAT"));
}

TEST_F(WarriorTest, InventoryPastTheEndOfItsFileIsTheDefaultAndTheMessagesGo) {
    write_players(13);
    // Fills slots 0 to 4 with owner letters A to E, matching the host records, so account 4 has a
    // valid slot while slot 12 lies past the end of the file.
    for (int account = 0; account < 5; ++account) {
        PlayerRecord rec = warrior("W", "Ann");
        rec.real_name[0] = static_cast<char>('A' + account);
        rec.items[0] = 5;
        write_inventory("PLAYERS.INV", account, rec);
    }
    write_file("12.MSG", "for the old owner");
    write_file("4.MSG", "kept");
    const PlayerRecord rec = read(12, kSourceCallers);
    EXPECT_TRUE(has_default_inventory(rec, "A lonely warrior."));
    // The default inventory takes its reset day from the stat day of the host record, so it counts
    // as already reset for that day.
    EXPECT_EQ(rec.last_reset_day, 77);
    EXPECT_FALSE(exists("12.MSG"));

    // The counterpart: slot 4 exists and its owner letter 'E' matches, so both the items and the
    // message file stay.
    EXPECT_EQ(read(4, kSourceCallers).items[0], 5);
    EXPECT_TRUE(exists("4.MSG"));
}

TEST_F(WarriorTest, SlotLastWrittenForAnotherOwnerIsReset) {
    write_players(3);
    PlayerRecord previous = warrior("Old", "Zelda");
    previous.items[0] = 9;
    write_inventory("PLAYERS.INV", 2, previous); // owner check 'Z'; W2's real name is "Cnn"
    write_file("2.MSG", "for Zelda");
    // The slot exists, but its stored 'Z' differs from the 'C' of the present owner. That mismatch
    // alone discards the old items and the messages left for the earlier owner.
    const PlayerRecord rec = read(2, kSourceCallers);
    EXPECT_TRUE(has_default_inventory(rec, "A lonely warrior."));
    EXPECT_FALSE(exists("2.MSG"));
}

TEST_F(WarriorTest, UnopenableInventoryGivesTheOtherFirstLineAndKeepsMessages) {
    write_players(1);
    // A directory under this name makes the open fail. That says nothing about who owns the slot,
    // so the messages must stay, while the record still gets default contents with the differently
    // spelled first line.
    std::filesystem::create_directory(path("PLAYERS.INV"));
    write_file("0.MSG", "kept");
    const PlayerRecord rec = read(0, kSourceCallers);
    EXPECT_TRUE(has_default_inventory(rec, "A lonely Warrior"));
    EXPECT_TRUE(exists("0.MSG"));
}

// A part of a record that could not be read is the files' to keep: written
// back, the default pack (or the record "left as it was") would replace the
// warrior's own. A reset that comes from the files themselves is stored.
TEST_F(WarriorTest, WhatCouldNotBeReadIsNeverWrittenBack) {
    struct Case {
        const char* name;
        int source;
        const char* held; // the file another node holds while the record is read
        int account;
        // Whether the host record is expected to change, and also the value WritePlayerInfo is
        // expected to return in these cases.
        bool host_part_stored;
        bool pack_stored;
        const char* told; // the log line of the write, "" when none
    };
    const Case cases[] = {
        {"pack held past the retries", kSourceCallers, "PLAYERS.INV", 1, true, false,
         "ERROR: the pack of W1 was not written back to <dir>PLAYERS.INV, as it could not be "
         "read"},
        {"player file held past the retries", kSourceCallers, "PLAYER.DAT", 1, false, false,
         "ERROR: the record of account 1 was not written back to <dir>PLAYER.DAT, as it could "
         "not be read"},
        {"non-player pack held", kSourceNpcs, "NPCS.INV", 1, true, false,
         "ERROR: the pack of W1 was not written back to <dir>NPCS.INV, as it could not be read"},
        {"slot beyond the end of the pack file", kSourceCallers, nullptr, 2, true, true, ""},
        {"slot last written for another owner", kSourceCallers, nullptr, 0, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool npcs = c.source == kSourceNpcs;
        const char* host = npcs ? "NPC.DAT" : "PLAYER.DAT";
        const char* pack = npcs ? "NPCS.INV" : "PLAYERS.INV";
        write_players(3);
        std::filesystem::copy_file(path("PLAYER.DAT"), path("NPC.DAT"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Emptied for each case, so the pack file always ends up with exactly two slots: 1 belongs
        // to W1, 0 carries a foreign owner letter, and account 2 lies beyond the end.
        write_file(pack, "");
        PlayerRecord owned = warrior("W1", "Bnn");
        owned.items[0] = 7;
        write_inventory(pack, 1, owned);
        write_inventory(pack, 0, warrior("W0", "Zoe")); // not W0's: its real name is "Ann"
        // Taken after all the set-up writes, so any later difference comes from WritePlayerInfo.
        const std::string host_before = read_file(host);
        const std::string pack_before = read_file(pack);

        PlayerRecord rec = warrior("untouched", "untouched");
        {
            // The other node's hold ends with this block, before the write. The file could then be
            // opened again, so a part that stays unwritten does so because its read failed, not
            // because of a lock still in place.
            std::unique_ptr<store_test::OtherNode> other;
            if (c.held != nullptr) {
                other = std::make_unique<store_test::OtherNode>(path(c.held), ShareMode::deny_all);
            }
            GetPlayerInfo(&rec, c.account, c.source);
        }
        // Discards whatever the read printed, so the later search sees only what the write says.
        output();
        // Gold belongs to the host part and the item to the pack. Changing both makes each stored
        // part differ from its earlier bytes, so comparing whole files shows which parts were
        // written.
        rec.gold = 4321;
        rec.items[1] = 9;
        const size_t lines_before = log_texts().size();
        // A pack held back because it was never read does not make the write count as failed:
        // those rows return true as long as the host part is stored.
        EXPECT_EQ(WritePlayerInfo(&rec, c.account, c.source), c.host_part_stored);
        EXPECT_EQ(read_file(host) != host_before, c.host_part_stored);
        EXPECT_EQ(read_file(pack) != pack_before, c.pack_stored);
        const std::vector<std::string> lines = log_texts();
        std::string told = c.told;
        // The temporary directory is known only at run time, so the table carries a five-character
        // placeholder that is replaced here.
        if (const size_t at = told.find("<dir>"); at != std::string::npos) {
            told.replace(at, 5, dir_.path());
        }
        if (told.empty()) {
            EXPECT_EQ(lines.size(), lines_before);
        } else {
            EXPECT_TRUE(logged(told)) << (lines.empty() ? "" : lines.back());
            // The first 20 characters, such as "ERROR: the pack of W", are enough to recognise the
            // message on the caller's screen; the full text with its path is checked in the log.
            EXPECT_NE(output().find(told.substr(0, 20)), std::string::npos);
        }
        output();
    }
}

TEST_F(WarriorTest, WriteThenReadKeepsWhatTheStoredPartsHold) {
    write_players(2);
    PlayerRecord rec = read(1, kSourceCallers);
    // Both texts are longer than their stored fields. Of 79 characters the description line keeps
    // 78 and the victory cry 77, so the round trip shortens them without spilling into
    // neighbouring fields.
    const std::string seventy_nine(79, 'd');
    std::strcpy(rec.description[5], seventy_nine.c_str());
    std::strcpy(rec.victory_cry, std::string(79, 'v').c_str());
    std::strcpy(rec.death_cry, "Noooo");
    rec.items[19] = -6;
    rec.item_counts[19] = 2;
    rec.resurrections = 1;
    rec.gold = 50000;
    WritePlayerInfo(&rec, 1, kSourceCallers);

    const PlayerRecord back = read(1, kSourceCallers);
    EXPECT_EQ(std::string(back.description[5]), std::string(78, 'd'));
    EXPECT_EQ(std::string(back.victory_cry), std::string(77, 'v'));
    EXPECT_STREQ(back.death_cry, "Noooo");
    EXPECT_EQ(back.items[19], -6);
    EXPECT_EQ(back.item_counts[19], 2);
    EXPECT_EQ(back.resurrections, 1);
    EXPECT_EQ(back.gold, 50000);
    EXPECT_EQ(size_of("PLAYER.DAT"), 2 * kHostRecordSize);
    // Writing account 1 leaves room for slots 0 and 1, although slot 0 was never written by this
    // test.
    EXPECT_EQ(size_of("PLAYERS.INV"), 2 * kInventoryRecordSize);
    // The last byte of a slot is its owner check, here the first letter of "Bnn".
    EXPECT_EQ(read_file("PLAYERS.INV")[2 * kInventoryRecordSize - 1], 'B') << "owner check";
}

TEST_F(WarriorTest, ReadAndWriteKeepTheHostsOwnBytes) {
    write_players(2);
    // The host's record as the host wrote it: its own fields set, junk after texts.
    std::string bytes = read_file("PLAYER.DAT");
    // Start of account 1's record. The offsets in the table count from here, and everything before
    // it belongs to account 0.
    const size_t at = kHostRecordSize;
    const struct {
        size_t offset;
        std::string value;
    } host_bytes[] = {
        {74, "\x11\x22"},
        {76, "\x33\x44"},
        {168, "\x55\x66"},
        {220, "\x77"},
        {221, "\x88\x99"},
        {223, "\xAA\xBB\xCC\xDD"},
        {233, "\x01"},
        {234, "\x02"},
        {235, "\x03"},
        {182, std::string("\x07"
                          "hostdat",
                          8)},
    };
    for (const auto& b : host_bytes) {
        bytes.replace(at + b.offset, b.value.size(), b.value);
    }
    write_file("PLAYER.DAT", bytes);

    PlayerRecord rec = read(1, kSourceCallers);
    // Changes one field the program does own, so the test cannot pass merely because nothing was
    // written.
    rec.gold += 1;
    WritePlayerInfo(&rec, 1, kSourceCallers);
    const std::string after = read_file("PLAYER.DAT");
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(after.substr(0, at), bytes.substr(0, at)) << "another record was touched";
    // These bytes have to come through a read and a write unchanged, which means a write may not
    // rebuild the host record from the program's fields alone.
    for (const auto& b : host_bytes) {
        EXPECT_EQ(after.substr(at + b.offset, b.value.size()), b.value) << "offset " << b.offset;
    }
    // The gold is a 32-bit little-endian number at offset 109 of the record. It was 1234 before
    // the increment, so 1235 proves that the write reached the file.
    EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t*>(after.data() + at + 109)), 1235);
}

TEST_F(WarriorTest, NonPlayerWarriorIsNeverWrittenIntoThePlayerFile) {
    // Either sign is enough to stop the write: "npc" anywhere in the real name in any letter case,
    // or the is_npc flag with an ordinary name. The first two rows leave the flag at 0 and the
    // last has only the flag.
    const struct {
        const char* real_name;
        int16_t is_npc;
    } cases[] = {{"Npc 3", 0}, {"xnPcx", 0}, {"Hank Hero", 1}};
    write_players(2);
    // Account 1 exists in both files, so neither a bad account number nor a missing slot can be
    // what prevents the write.
    write_inventory("PLAYERS.INV", 1, warrior("W1", "Bnn"));
    const std::string players = read_file("PLAYER.DAT");
    const std::string inventory = read_file("PLAYERS.INV");
    for (const auto& c : cases) {
        // The log grows from case to case, so only the lines added after this point are compared.
        const size_t logged_before = log_texts().size();
        PlayerRecord rec = warrior("`4Grendel", c.real_name);
        std::strcpy(rec.plain_name, "Grendel");
        rec.is_npc = c.is_npc;
        WritePlayerInfo(&rec, 1, kSourceCallers);
        EXPECT_EQ(read_file("PLAYER.DAT"), players) << c.real_name;
        EXPECT_EQ(read_file("PLAYERS.INV"), inventory) << c.real_name;

        const std::vector<std::string> expected = {
            "ERROR: Attempt to write NPC data to PLAYER.DAT has been stopped",
            "Please include a copy of this log file with the information below",
            "Program: Kelvora's Arena of Warriors v2.00",
            "Account->NPC: " + std::to_string(c.is_npc) + " Account->Real Name: " + c.real_name,
            "Account->Name: Grendel",
            "Player->Real Name: Hank Hero  Player->Name: ",
            "Opponent->Real Name: Otto Orc  Opponent->Name: ",
        };
        const std::vector<std::string> texts = log_texts();
        // Must hold before the next statement, which forms an iterator at logged_before; a shorter
        // log would put it past the end.
        ASSERT_GE(texts.size(), logged_before);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + logged_before, texts.end()), expected)
            << c.real_name;
    }
    // The refusal goes to the log only and the caller sees nothing.
    EXPECT_EQ(output(), "");

    // NPC.DAT is where such a record belongs.
    PlayerRecord rec = warrior("Grendel", "NPC 3");
    // The same kind of record is accepted when the source is the non-player file, which is created
    // here with a single record. What is refused is the combination of record and destination.
    WritePlayerInfo(&rec, 0, kSourceNpcs);
    EXPECT_EQ(size_of("NPC.DAT"), kHostRecordSize);
}

TEST_F(WarriorTest, CallerAccountBeyondThePlayerFileIsNotWritten) {
    write_players(2);
    PlayerRecord rec = warrior("Ghost", "Gus");
    // With two records the valid accounts are 0 and 1, so 2 is the first one past the end. The
    // player file must not grow to take it, and no inventory may be stored for it either.
    WritePlayerInfo(&rec, 2, kSourceCallers);
    EXPECT_EQ(size_of("PLAYER.DAT"), 2 * kHostRecordSize);
    EXPECT_FALSE(exists("PLAYERS.INV") && size_of("PLAYERS.INV") > 0);
    const std::string line = "ERROR: account 2 is not in " + path("PLAYER.DAT");
    EXPECT_EQ(output(), line + "\n\r");
    EXPECT_TRUE(logged(line));

    // Nor is a player file made where the host has none.
    std::remove(path("PLAYER.DAT").c_str());
    WritePlayerInfo(&rec, 0, kSourceCallers);
    EXPECT_FALSE(exists("PLAYER.DAT"));
}

TEST_F(WarriorTest, NegativeAccountIsNotWritten) {
    write_players(1);
    const std::string players = read_file("PLAYER.DAT");
    PlayerRecord rec = warrior("W0", "Ann");
    WritePlayerInfo(&rec, -1, kSourceCallers);
    // A negative account is refused for both sources, although the non-player files may otherwise
    // be created and grown by a write. Nothing is printed in either case.
    WritePlayerInfo(&rec, -1, kSourceNpcs);
    EXPECT_EQ(read_file("PLAYER.DAT"), players);
    EXPECT_FALSE(exists("NPC.DAT"));
    EXPECT_FALSE(exists("PLAYERS.INV"));
    EXPECT_EQ(output(), "");
}

TEST_F(WarriorTest, WritingANonPlayerWarriorPastTheEndGrowsItsFiles) {
    PlayerRecord rec = warrior("Grendel", "NPC 3");
    write_file("NPCS.INV", "");
    WritePlayerInfo(&rec, 3, kSourceNpcs);
    // Account 3 needs slots 0 to 3, so the file grows to four slots of 720 bytes. The literal size
    // pins the stored layout, which a check against the constant alone would not.
    EXPECT_EQ(size_of("NPCS.INV"), 2880u);
    EXPECT_EQ(size_of("NPC.DAT"), 4 * kHostRecordSize);
    EXPECT_STREQ(read(3, kSourceNpcs).plain_name, "Grendel");
}

// Whether the record reached both its files is what a caller that must not
// lose a transaction goes by.
TEST_F(WarriorTest, WriteSaysWhetherTheWholeRecordWasStored) {
    struct Case {
        const char* name;
        int account;
        rlim_t size_limit; // RLIM_INFINITY: none
        // Expected return value. It is false when either part fails to be stored, so it can be
        // false while the host record has already changed, as in the second row.
        bool stored;
        bool host_part_changed;
    };
    // In the second row the limit is two slots, 1440 bytes, while slot 3 covers bytes 2160 to
    // 2880, so the inventory write fails; the host record still fits under the limit. In the third
    // row a limit of 0 stops both writes.
    const Case cases[] = {
        {"stored", 1, RLIM_INFINITY, true, true},
        {"inventory cannot grow to its slot", 3, 2 * kInventoryRecordSize, false, true},
        {"nothing can be written", 1, 0, false, false},
        {"account beyond the player file", 4, RLIM_INFINITY, false, false},
        {"negative account", -1, RLIM_INFINITY, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_players(4);
        write_inventory("PLAYERS.INV", 1, warrior("W1", "Bnn"));
        const std::string players = read_file("PLAYER.DAT");
        PlayerRecord rec = warrior("Changed", "Cnn");
        rec.gold = 999;
        bool stored = false;
        {
            // The limit covers only the write under test. It has to be lifted before the next row
            // sets up its files, or those writes would fail as well.
            FileSizeLimit limit(c.size_limit);
            stored = WritePlayerInfo(&rec, c.account, kSourceCallers);
        }
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(read_file("PLAYER.DAT") != players, c.host_part_changed);
        output();
    }
    PlayerRecord npc = warrior("Grendel", "NPC 3");
    // Account 1 is valid and no size limit applies, so the false result comes from the non-player
    // check alone.
    EXPECT_FALSE(WritePlayerInfo(&npc, 1, kSourceCallers)) << "stopped, so not stored";
    EXPECT_TRUE(WritePlayerInfo(&npc, 1, kSourceNpcs));
}

TEST_F(WarriorTest, CurrentDayTravelsWithReadsAndWrites) {
    write_players(1);
    PlayerRecord rec = read(0, kSourceCallers);
    EXPECT_EQ(currentday, 0) << "nothing read yet";

    // Missing: the first write creates it holding the last value read.
    std::remove(path("CURRENT.DAY").c_str());
    WritePlayerInfo(&rec, 0, kSourceCallers);
    // The write stores the global currentday, still 0 because no day file has been read, as two
    // zero bytes.
    EXPECT_EQ(read_file("CURRENT.DAY"), std::string(2, '\0'));

    // Low byte first, 10 27 is 0x2710, which is 10000.
    write_file("CURRENT.DAY", std::string("\x10\x27", 2));
    read(0, kSourceCallers);
    EXPECT_EQ(currentday, 10000);
    // With the file gone, the value written next can only come from memory, which shows that the
    // last day read is kept between calls.
    std::remove(path("CURRENT.DAY").c_str());
    WritePlayerInfo(&rec, 0, kSourceCallers);
    EXPECT_EQ(read_file("CURRENT.DAY"), std::string("\x10\x27", 2));

    // An empty day file changes nothing.
    write_file("CURRENT.DAY", "");
    read(0, kSourceCallers);
    EXPECT_EQ(currentday, 10000);
    EXPECT_EQ(output(), "");
}

// A backtick and the character after it are removed together, whatever that character is. In
// "a`bc`de" the pairs "`b" and "`d" go and "ace" remains; in "``x" the second backtick is the code
// of the first. A lone backtick at the end is dropped without reading beyond the text.
TEST(Strip, RemovesEveryColourCode) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"`2Sir `0Galahad", "Sir Galahad"},
        {"plain", "plain"},
        {"", ""},
        {"end`", "end"},
        {"``x", "x"},
        {"`%`!", ""},
        {"a`bc`de", "ace"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(strip(c.text), c.plain) << c.text;
    }
}

// The part must appear as one unbroken run, with letter case ignored: "a snpc b" contains "npc",
// but "Nancy Pace" only has its letters scattered. An empty part is found in any text, and a part
// longer than the text is not found.
TEST(GStrstr, FindsPartsWhateverTheirCase) {
    const struct {
        const char* text;
        const char* part;
        bool found;
    } cases[] = {
        {"Npc 3", "NPC", true}, {"a snpc b", "NPC", true}, {"Nancy Pace", "NPC", false},
        {"NP", "NPC", false},   {"anything", "", true},    {"ENTERCHAT!", "enterchat!", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g_strstr(c.text, c.part), c.found) << c.text << " / " << c.part;
    }
}

} // namespace
