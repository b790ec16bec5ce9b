// The item catalogues: records found at their place in either file, damaged and
// missing catalogues, catalogues held by other nodes, the inventory search, the
// shipped TREASURE.DAT and SPECIAL.DAT, and kelvcat's refusals.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "igm_sdk/items/catalogue.h"
#include "store_fixture.h"
#include "unit/platform/board_user.h"

using namespace kelvora;

namespace {

// Exercises the item catalogues from both ends: GetTreasureData reading records into the shared
// current_treasure, and the kelvcat tool building and listing the files. The look-up tests write
// small catalogues with known contents, then compare the global, the screen output and the log
// after each call. Child processes under another user cover read-only files and locks between
// nodes. Further tests go through copies of the built catalogues record by record, and the last
// group runs kelvcat through the shell and checks its exit status, messages and output files.
constexpr auto npos = std::string::npos;

// Derives the fields it sets from the name and one number, so a record read from the wrong place
// or file shows up in the comparison. For "Treasure 3" and 3 the picture is 4, the sale price
// 3000, the strength dice 3 and the experience dice -3, which also puts a negative value through
// the encoding. Fields not set here stay zero.
TreasureRecord item_named(const std::string& name, int16_t dice) {
    TreasureRecord item = {};
    std::snprintf(item.name, sizeof item.name, "%s", name.c_str());
    for (int line = 0; line < 8; ++line) {
        std::snprintf(item.text[line], sizeof item.text[line], "%s line %d", name.c_str(),
                      line + 1);
    }
    item.picture = static_cast<int16_t>(dice + 1);
    item.sale_gold = 1000 * dice;
    item.found_uses = 3;
    item.strength_dice = dice;
    item.experience_dice = static_cast<int16_t>(-dice);
    return item;
}

// Comparing the encoded form covers the whole stored record in one step and leaves out any padding
// between the struct's members.
std::string record_bytes(const TreasureRecord& item) {
    uint8_t bytes[kTreasureRecordSize];
    encode_treasure_record(item, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// A catalogue file: the 16-bit count, then the records.
std::string catalogue_bytes(const std::vector<TreasureRecord>& items) {
    // The two zero bytes reserve room for the count, which put_le16 then fills in place. Records
    // follow without gaps, so record n starts at 2 + (n - 1) x 701.
    std::string bytes(2, '\0');
    put_le16(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int16_t>(items.size()));
    for (const TreasureRecord& item : items) {
        bytes += record_bytes(item);
    }
    return bytes;
}

class CatalogueTest : public store_test::StoreTest {
  protected:
    // The base SetUp has to run first, since the files are written into the directory it prepares.
    // The dice numbers run 1 to 3 in one catalogue and 4 to 6 in the other, so no two records are
    // alike. current_treasure starts with 9, which neither file holds: a failed look-up that
    // touched it would be noticed.
    void SetUp() override {
        StoreTest::SetUp();
        write_file("TREASURE.DAT",
                   catalogue_bytes({item_named("Treasure 1", 1), item_named("Treasure 2", 2),
                                    item_named("Treasure 3", 3)}));
        write_file("SPECIAL.DAT",
                   catalogue_bytes({item_named("Special 1", 4), item_named("Special 2", 5),
                                    item_named("Special 3", 6)}));
        current_treasure = item_named("Shown before", 9);
    }
    // current_treasure compared byte for byte with an expected record.
    static void expect_current(const TreasureRecord& expected) {
        EXPECT_EQ(record_bytes(current_treasure), record_bytes(expected))
            << "current_treasure holds " << current_treasure.name;
    }
};

TEST_F(CatalogueTest, AnItemIsTheRecordAtItsPlaceInItsFile) {
    // Record 3 lies at 2 + 2 x 701 in both files.
    ASSERT_EQ(read_file("TREASURE.DAT").substr(1404, 10), "Treasure 3");
    ASSERT_EQ(read_file("SPECIAL.DAT").substr(1404, 9), "Special 3");
    // The order jumps between the files and back to earlier records, so each look-up has to find
    // its own place and replace what the one before it left in current_treasure.
    const struct {
        int16_t item;
        TreasureRecord expected;
    } cases[] = {
        {3, item_named("Treasure 3", 3)}, {1, item_named("Treasure 1", 1)},
        {-3, item_named("Special 3", 6)}, {-1, item_named("Special 1", 4)},
        {2, item_named("Treasure 2", 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetTreasureData(c.item), 1) << c.item;
        expect_current(c.expected);
    }
    EXPECT_EQ(output(), "");
    EXPECT_TRUE(log_texts().empty());
}

TEST_F(CatalogueTest, ARecordBeyondTheEndLeavesTheItemShownBefore) {
    // Item 4 of three, and item 3 of a file cut in the middle of its record.
    EXPECT_EQ(GetTreasureData(4), 0);
    expect_current(item_named("Shown before", 9));
    // Keeps the count, two whole records and 300 of the third record's 701 bytes. The count still
    // says three, so only the short read can tell that item -3 is damaged.
    write_file("SPECIAL.DAT", read_file("SPECIAL.DAT").substr(0, 1404 + 300));
    EXPECT_EQ(GetTreasureData(-3), 0);
    expect_current(item_named("Shown before", 9));
    // Record 2 ends at byte 1404, just before the cut, and must still be found after the failed
    // look-up.
    EXPECT_EQ(GetTreasureData(-2), 1);
    expect_current(item_named("Special 2", 5));

    EXPECT_EQ(output(), "");
    // A failed read goes to the log only. The successful look-up of item -2 adds no line between
    // or after the two errors.
    EXPECT_EQ(log_texts(), (std::vector<std::string>{"ERROR Reading: " + path("TREASURE.DAT"),
                                                     "ERROR Reading: " + path("SPECIAL.DAT")}));
}

TEST_F(CatalogueTest, AMissingCatalogueIsReportedAndNotCreated) {
    std::filesystem::remove(path("SPECIAL.DAT"));
    EXPECT_EQ(GetTreasureData(-6), 0);
    expect_current(item_named("Shown before", 9));
    EXPECT_FALSE(exists("SPECIAL.DAT"));
    // The caller sees the text without the colour tag, while the log keeps the tag and drops the
    // line ending.
    EXPECT_EQ(output(), "ERROR: " + path("SPECIAL.DAT") + " DOES NOT EXIST\n\r");
    EXPECT_EQ(log_texts(), std::vector<std::string>{"`bright red`ERROR: " + path("SPECIAL.DAT") +
                                                    " DOES NOT EXIST"});
    // The other catalogue is not affected.
    EXPECT_EQ(GetTreasureData(2), 1);
}

TEST_F(CatalogueTest, ACatalogueHeldByAnotherNodeIsWaitedForThenGivenUp) {
    const std::string file = path("TREASURE.DAT");
    // Makes the next 45 attempts to open the file fail, so the look-up succeeds on a later one.
    // The caller is told once, with the number of failed attempts, not once for each attempt.
    shared_file_fail_next_attempts(45);
    EXPECT_EQ(GetTreasureData(2), 1);
    expect_current(item_named("Treasure 2", 2));
    EXPECT_EQ(output(), "\r\nOPEN COLLISION - File: " + file + " Count: 45\n\r");

    // 81 failures are enough to make the look-up give up. Item 2 from the call before must then
    // still be in current_treasure, not a part of item 3.
    shared_file_fail_next_attempts(81);
    EXPECT_EQ(GetTreasureData(3), 0);
    expect_current(item_named("Treasure 2", 2));
    // output() gives only what was printed since it was last asked, so the collision notice is not
    // repeated here. log_texts() keeps growing, which is why the list below holds the lines of
    // both look-ups.
    EXPECT_EQ(output(), "\r\nGOPEN: ACCESS DENIED\n\rERROR OPENING " + file + "\n\r");
    // Everything the caller was told is in the log, the catalogue's own line as
    // it is documented.
    EXPECT_EQ(log_texts(), (std::vector<std::string>{
                               "OPEN COLLISION - File: " + file + " Count: 45",
                               "GOPEN: ACCESS DENIED", "`bright red`ERROR OPENING " + file}));
}

// The read is exclusive: even another node's shared read keeps it out.
TEST_F(CatalogueTest, ANodeReadingTheCatalogueKeepsTheLookUpOut) {
    // The other node denies only writing, and the look-up still fails because it asks for the file
    // for itself alone. Once the lock is released the same call succeeds, which shows that nothing
    // else stood in the way.
    store_test::OtherNode reader(path("SPECIAL.DAT"), ShareMode::deny_write);
    EXPECT_EQ(GetTreasureData(-1), 0);
    expect_current(item_named("Shown before", 9));
    EXPECT_NE(output().find("ERROR OPENING " + path("SPECIAL.DAT")), npos);
    reader.release();
    EXPECT_EQ(GetTreasureData(-1), 1);
}

// Nodes whose session may not write the catalogues (the program's files belong to
// another user) look items up under a shared lock.
class ReadOnlyCatalogueTest : public CatalogueTest {
  protected:
    // The catalogues are written by the base SetUp while they can still be written, and only then
    // set to 0444. Mode 0755 lets another user pass through the directory to reach them.
    void SetUp() override {
        CatalogueTest::SetUp();
        // The board's user reaches the directory and reads, but cannot write, the
        // catalogues.
        chmod(dir_.path().c_str(), 0755);
        for (const char* name : {"TREASURE.DAT", "SPECIAL.DAT"}) {
            chmod(path(name).c_str(), 0444);
        }
    }

    // A node of the board's user: looks up rounds times every item of both
    // catalogues as a child process. "" when every look-up found the whole record,
    // else what went wrong; "skip: ..." when the child could not be that user or
    // reach the directory.
    class Node {
      public:
        // The pipe is made before the fork so that both processes share it. The look-ups run in a
        // child because a change of user holds for the whole process and would otherwise stay with
        // the test runner.
        Node(const std::string& dir, int rounds) {
            if (pipe(report_) != 0) {
                ADD_FAILURE() << "pipe";
                return;
            }
            pid_ = fork();
            if (pid_ == 0) {
                close(report_[0]);
                // The order matters: access() has to ask with the board user's rights, so the
                // switch comes first, and look_up runs only when both steps worked. Either failure
                // gives a text starting with "skip", which skip_unless_reachable looks for.
                std::string said = !become_board_user()             ? "skip: cannot switch"
                                   : access(dir.c_str(), X_OK) != 0 ? "skip: cannot reach " + dir
                                                                    : look_up(rounds);
                (void)!write(report_[1], said.data(), said.size());
                // _exit leaves out the destructors and exit handlers the child inherited, so it
                // neither runs the fixture's clean-up nor reports test results of its own.
                _exit(0);
            }
            // The parent must give up its writing end, or the read loop in result() would never
            // see the end of the pipe. Closing it here also keeps it from being inherited by a
            // Node started later.
            close(report_[1]);
        }
        // Collects the child's report and then reaps it. Reading to the end comes before waitpid,
        // because a child with more to say than the pipe can hold would block in write and never
        // exit. Call it once for each Node, since it closes the pipe.
        std::string result() {
            std::string said;
            char chunk[256];
            ssize_t got;
            while ((got = read(report_[0], chunk, sizeof chunk)) > 0) {
                said.append(chunk, static_cast<size_t>(got));
            }
            close(report_[0]);
            waitpid(pid_, nullptr, 0);
            return said;
        }

      private:
        // Stops at the first item that is missing or differs and names it, adding what was printed
        // when the look-up failed. With rounds at 0 it looks nothing up and returns just the
        // output, which is how the probe tests access alone.
        static std::string look_up(int rounds) {
            for (int round = 0; round < rounds; ++round) {
                for (int16_t item : {1, 2, 3, -1, -2, -3}) {
                    // Rebuilds the record SetUp wrote. For special items the dice number is 3 -
                    // item: -1 gives 4 and -3 gives 6.
                    const TreasureRecord expected =
                        item > 0 ? item_named("Treasure " + std::to_string(item), item)
                                 : item_named("Special " + std::to_string(-item), 3 - item);
                    if (GetTreasureData(item) != 1) {
                        return "item " + std::to_string(item) + " not found: " + output();
                    }
                    if (record_bytes(current_treasure) != record_bytes(expected)) {
                        return "item " + std::to_string(item) + " read as " + current_treasure.name;
                    }
                }
            }
            // Even when every record was right, a collision notice or other message on the screen
            // makes the result non-empty and so fails a test that expects "".
            return output();
        }
        pid_t pid_ = -1;
        int report_[2] = {-1, -1};
    };

    // Skips the test when the board's user cannot reach the temporary directory.
    void skip_unless_reachable() {
        Node probe(dir_.path(), 0);
        const std::string said = probe.result();
        if (said.rfind("skip", 0) == 0) {
            // GTEST_SKIP returns only from this helper, not from the test that called it. Each
            // caller therefore has to ask IsSkipped() and return by itself.
            GTEST_SKIP() << "the board's user cannot read the test's catalogues here (" << said
                         << ")";
        }
    }
};

TEST_F(ReadOnlyCatalogueTest, TwoNodesLookUpAtOnceAndReadWholeRecords) {
    skip_unless_reachable();
    if (IsSkipped()) {
        return;
    }
    // Both children are started before either result is read, so their runs can overlap. Each
    // makes 300 x 6 = 1800 look-ups, which gives the two many chances to meet on the same file.
    Node first(dir_.path(), 300);
    Node second(dir_.path(), 300);
    EXPECT_EQ(first.result(), "");
    EXPECT_EQ(second.result(), "");
}

TEST_F(ReadOnlyCatalogueTest, AReaderDoesNotKeepTheLookUpOutButAWriterDoes) {
    skip_unless_reachable();
    if (IsSkipped()) {
        return;
    }
    // The other node opened the catalogue while it could (the file's owner, or
    // before the sysop made it read-only) and holds it.
    auto held_by_other_node = [this](ShareMode mode) {
        // File rights are checked when a file is opened, not afterwards. The file is writable just
        // long enough for the other node to open it, and the open handle and its lock outlast the
        // return to 0444.
        chmod(path("SPECIAL.DAT").c_str(), 0644);
        auto other = std::make_unique<store_test::OtherNode>(path("SPECIAL.DAT"), mode);
        chmod(path("SPECIAL.DAT").c_str(), 0444);
        return other;
    };
    {
        // The reader lives only to the end of this block, so its lock is gone before the writer
        // below asks for the whole file.
        const auto reader = held_by_other_node(ShareMode::deny_write);
        Node node(dir_.path(), 1);
        EXPECT_EQ(node.result(), "");
    }
    const auto writer = held_by_other_node(ShareMode::deny_all);
    // Items 1 to 3 come from the other catalogue and are found. The run stops at item -1, and its
    // report carries the messages printed there, hence the searches for a part of the text instead
    // of a full comparison.
    Node node(dir_.path(), 1);
    const std::string said = node.result();
    EXPECT_NE(said.find("GOPEN: ACCESS DENIED"), npos) << said;
    EXPECT_NE(said.find("ERROR OPENING " + path("SPECIAL.DAT")), npos) << said;
}

TEST_F(ReadOnlyCatalogueTest, AnUnreadableCatalogueIsReported) {
    skip_unless_reachable();
    if (IsSkipped()) {
        return;
    }
    // Mode 0 takes away reading as well, so opening under a shared lock cannot help and the first
    // item already fails.
    chmod(path("TREASURE.DAT").c_str(), 0);
    Node node(dir_.path(), 1);
    const std::string said = node.result();
    EXPECT_NE(said.find("ERROR OPENING " + path("TREASURE.DAT")), npos) << said;
}

// Item -17 lies in slots 4 and 9, and the lower slot must win. Slots 0 and 19 check places far
// apart in the pack. The sign is part of the number: 17 is not found although -17 is there, nor -5
// although 5 is, and a missing item gives -1.
TEST_F(CatalogueTest, TheFirstSlotHoldingAnItemIsFound) {
    player.items[4] = -17;
    player.items[9] = -17;
    player.items[0] = 5;
    player.items[19] = -13;
    const struct {
        int16_t item;
        int slot;
    } cases[] = {{-17, 4}, {5, 0}, {-13, 19}, {-18, -1}, {17, -1}, {-5, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CheckInventoryItem(c.item), c.slot) << c.item;
    }
}

// --- The shipped catalogues ------------------------------------------------------

const std::string kBuildDir = KELVORA_BUILD_DIR;
// Ends in a slash, so file names are added directly; kBuildDir has none and needs one put in
// between.
const std::string kArtDir = std::string(KELVORA_SOURCE_DIR) + "/data/art/";

// The reagents of the spell screen, by letter.
const struct {
    int16_t item;
    const char* name;
} kReagents[] = {
    {-17, "Belladona Sprig"}, {-18, "Dragon Claw"},      {-19, "Eye of Newt"},
    {-20, "Fairy Wing"},      {-21, "Bulb of Garlic"},   {-22, "Incense Stick"},
    {-23, "Night Mushroom"},  {-24, "Quartz Dust"},      {-25, "Wolfsbane Sprig"},
    {-27, "Nightshade"},      {-28, "Boktok Root"},      {-29, "Spider Silk"},
    {-30, "Toad Stools"},     {-31, "Flower of Shryad"}, {-32, "Krutak Tree Sap"},
    {-13, "Snake Scales"},
};

class ShippedCatalogueTest : public store_test::StoreTest {
  protected:
    // Works on copies in the test's own directory, so the built files stay as they are. copy_file
    // throws when a catalogue has not been built, which fails the test at once.
    void SetUp() override {
        StoreTest::SetUp();
        for (const char* name : {"TREASURE.DAT", "SPECIAL.DAT"}) {
            std::filesystem::copy_file(kBuildDir + "/" + name, path(name));
        }
    }
    int count_of(const std::string& name) const {
        // The string from read_file is a temporary that lives to the end of this statement, long
        // enough for get_le16 to read the first two bytes.
        return get_le16(reinterpret_cast<const uint8_t*>(read_file(name).data()));
    }
};

TEST_F(ShippedCatalogueTest, EveryItemTheGameNamesIsThere) {
    // The lowest reagent number is -32, so a catalogue with fewer than 32 records cannot hold them
    // all and the test stops here.
    ASSERT_GE(count_of("SPECIAL.DAT"), 32);
    for (const auto& reagent : kReagents) {
        ASSERT_EQ(GetTreasureData(reagent.item), 1) << reagent.item;
        EXPECT_STREQ(current_treasure.name, reagent.name) << reagent.item;
        // A reagent is spent in spells; used from the pack it does nothing.
        for (int16_t dice : {current_treasure.defence_dice, current_treasure.strength_dice,
                             current_treasure.hit_points_dice, current_treasure.hit_max_dice,
                             current_treasure.charm_dice, current_treasure.gold_dice,
                             current_treasure.gems_dice, current_treasure.experience_dice}) {
            EXPECT_EQ(dice, 0) << reagent.name;
        }
    }
    for (int16_t potion : {-6, -7}) {
        ASSERT_EQ(GetTreasureData(potion), 1);
        EXPECT_NE(std::strstr(current_treasure.name, "Heal"), nullptr) << potion;
        EXPECT_GT(current_treasure.hit_points_dice, 0) << current_treasure.name;
    }
    EXPECT_EQ(output(), "");
}

// Every record of both files shows whole on the screens that print it and does
// what a found item may do without breaking the game.
TEST_F(ShippedCatalogueTest, EveryRecordIsFitToShow) {
    // The sign turns a record's place into its item number: record 5 is item 5 in TREASURE.DAT and
    // item -5 in SPECIAL.DAT.
    const struct {
        const char* file;
        int sign;
        int at_least;
    } files[] = {{"TREASURE.DAT", 1, 12}, {"SPECIAL.DAT", -1, 32}};
    for (const auto& f : files) {
        const int count = count_of(f.file);
        EXPECT_GE(count, f.at_least) << f.file;
        // An exact size rules out both a record cut short and bytes left over after the last one.
        EXPECT_EQ(size_of(f.file), 2 + static_cast<size_t>(count) * kTreasureRecordSize);
        for (int n = 1; n <= count; ++n) {
            const auto item = static_cast<int16_t>(n * f.sign);
            ASSERT_EQ(GetTreasureData(item), 1) << item;
            const TreasureRecord& t = current_treasure;
            const std::string name = t.name;
            EXPECT_FALSE(name.empty()) << item;
            EXPECT_LE(name.size(), 20u) << name; // the inventory list's column
            for (const auto& line : t.text) {
                EXPECT_LE(std::strlen(line), 68u) << name << ": " << line;
                // A back-quote opens a colour tag such as the one in the log lines above, so it
                // may not stand in an item's text.
                EXPECT_EQ(std::strchr(line, '`'), nullptr) << name << ": " << line;
            }
            // Indexes 6 and 7 hold the "used" and "spent" lines of the kelvcat source. Unlike the
            // six description lines, these may not be empty.
            for (int line : {6, 7}) {
                EXPECT_GT(std::strlen(t.text[line]), 0u) << name << " text " << line + 1;
            }
            char topic[16];
            // The number is padded to four digits, so picture 6 asks for OBJS0006. Both kinds of
            // the picture, .ans and .asc, must be there.
            std::snprintf(topic, sizeof topic, "OBJS%4.4d", t.picture);
            for (const char* kind : {".ans", ".asc"}) {
                EXPECT_TRUE(std::filesystem::exists(kArtDir + topic + kind)) << name << topic;
            }
            EXPECT_GE(t.found_uses, 1) << name;
            for (int16_t big :
                 {t.defence_dice, t.strength_dice, t.hit_points_dice, t.hit_max_dice}) {
                EXPECT_GE(big, 0) << name;
                EXPECT_LE(big, 6) << name;
            }
            // These four may be negative, so an item can also cost the finder something; the four
            // above may not go below zero.
            for (int16_t small : {t.charm_dice, t.gold_dice, t.gems_dice, t.experience_dice}) {
                EXPECT_GE(small, -8) << name;
                EXPECT_LE(small, 60) << name;
            }
        }
    }
    EXPECT_EQ(output(), "");
}

// --- kelvcat ------------------------------------------------------------------------

const std::string kKelvcat = kBuildDir + "/kelvcat";

struct ToolRun {
    int status;
    std::string errors;
    std::string out;
};

class KelvcatTest : public ::testing::Test {
  protected:
    // Runs the tool through the shell and returns its exit status with both output streams. The
    // paths are quoted for the shell, and callers quote those in their arguments in the same way.
    // Each run overwrites the files out and err, so their contents are read into the result
    // straight away. A tool ended by a signal gives the status -1, which no test accepts.
    ToolRun kelvcat(const std::string& arguments) const {
        const std::string command = "'" + kKelvcat + "' " + arguments + " >'" + (dir_ / "out") +
                                    "' 2>'" + (dir_ / "err") + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(dir_ / "err"),
                read(dir_ / "out")};
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, closed at the end of the statement, so the whole text is in
        // the file before kelvcat is started.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    TempDir dir_;
};

// One good item; the refusals below change one thing in it.
const std::string kGoodItem = "item: 1\n"            // 1
                              "name: Rusty Dagger\n" // 2
                              "text: one\n"          // 3
                              "text: two\n"
                              "text: three\n"
                              "text: four\n"
                              "text: five\n"
                              "text:\n"        // 8
                              "used: used\n"   // 9
                              "spent: spent\n" // 10
                              "picture: 6\n"   // 11
                              "uses: 2\n"      // 12
                              "strength: 1\n"; // 13

// Replaces only the first place where from occurs. A from that is not in the text fails the test
// and leaves the text as it was, so a later change to kGoodItem cannot quietly turn a case into a
// build of the good item.
std::string with(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, npos) << from;
    return at == npos ? text : text.replace(at, from.size(), to);
}

TEST_F(KelvcatTest, AGoodSourceBuildsTheRecordsTheProgramReads) {
    // Comments, blank lines and fields in another order are all allowed between the items. 70000
    // is too large for 16 bits and so checks that the sale price is stored wider than the dice.
    write("items.txt", "# a comment\n\n" + kGoodItem + "sale_gold: 70000\n\n" +
                           with(with(kGoodItem, "item: 1", "item: 2"), "Rusty", "Shiny") +
                           "charm: -3\n");
    ASSERT_EQ(
        kelvcat("build '" + (dir_ / "items.txt") + "' '" + (dir_ / "TREASURE.DAT") + "'").status,
        0);
    const std::string bytes = read(dir_ / "TREASURE.DAT");
    ASSERT_EQ(bytes.size(), 2 + 2 * kTreasureRecordSize);
    EXPECT_EQ(get_le16(reinterpret_cast<const uint8_t*>(bytes.data())), 2);
    TreasureRecord second = {};
    decode_treasure_record(reinterpret_cast<const uint8_t*>(bytes.data()) + 2 + 701, second);
    EXPECT_STREQ(second.name, "Shiny Dagger");
    EXPECT_STREQ(second.text[4], "five");
    EXPECT_STREQ(second.text[5], "");
    EXPECT_STREQ(second.text[6], "used");
    EXPECT_STREQ(second.text[7], "spent");
    EXPECT_EQ(second.picture, 6);
    EXPECT_EQ(second.found_uses, 2);
    EXPECT_EQ(second.strength_dice, 1);
    EXPECT_EQ(second.charm_dice, -3);
    // Only the first item names a sale price. Zero here shows that its value was not carried over
    // into the next record.
    EXPECT_EQ(second.sale_gold, 0);
    TreasureRecord first = {};
    decode_treasure_record(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, first);
    EXPECT_EQ(first.sale_gold, 70000);
}

TEST_F(KelvcatTest, BadSourcesAreRefusedWithTheLineAtFault) {
    const std::string name31(31, 'N');
    const std::string line69(69, 'x');
    const struct {
        std::string source;
        size_t line; // 0: the message names no line
        const char* says;
    } cases[] = {
        {with(kGoodItem, "Rusty Dagger", name31), 2, "the name is 31 characters long; 30 fit"},
        {with(kGoodItem, "text: two", "text: " + line69), 4,
         "the line is 69 characters long; 68 fit"},
        {with(kGoodItem, "used: used", "used: " + line69), 9, "69 characters long"},
        {with(kGoodItem, "text: two\n", ""), 1, "item 1 has 5 of its 6 text lines"},
        {with(kGoodItem, "text: two\n", "text: two\ntext: 2b\n"), 9, "more than 6 text lines"},
        {with(kGoodItem, "picture: 6\n", ""), 1, "item 1 has no picture"},
        {with(kGoodItem, "spent: spent\n", ""), 1, "item 1 has no spent"},
        {with(kGoodItem, "name: Rusty Dagger\n", ""), 1, "item 1 has no name"},
        {with(kGoodItem, "name: Rusty Dagger", "name:"), 2, "an empty name"},
        {with(kGoodItem, "uses: 2", "uses: 2\nname: Again"), 13, "name given twice"},
        {with(kGoodItem, "picture: 6", "picture: 6x"), 11, "picture: bad number \"6x\""},
        {with(kGoodItem, "picture: 6", "picture: 0"), 11, "picture: 0 lies outside 1..9999"},
        {with(kGoodItem, "strength: 1", "strength: 40000"), 13, "40000 lies outside"},
        {with(kGoodItem, "uses: 2", "uses: -1"), 12, "-1 lies outside 0..32767"},
        {with(kGoodItem, "uses: 2", "uses:"), 12, "uses: bad number \"\""},
        {with(kGoodItem, "item: 1", "item: 2"), 1, "the first item is 2"},
        {kGoodItem + with(kGoodItem, "item: 1", "item: 3"), 14, "item 3 follows item 1"},
        {kGoodItem + with(kGoodItem, "item: 1", "item: -2"), 14, "item -2 follows item 1"},
        {with(kGoodItem, "strength: 1", "colour: red"), 13, "unknown field \"colour\""},
        {"name: Early\n" + kGoodItem, 1, "the field name comes before any item"},
        {with(kGoodItem, "text: three", "a line of its own"), 5, "expected \"keyword: value\""},
        {with(kGoodItem, "text: four", "text: a `bright red`red line"), 6, "a back-quote"},
        {with(kGoodItem, "text: five", "text: tab\there"), 7, "a control character"},
        {"# only a comment\n", 0, "no items"},
    };
    for (const auto& c : cases) {
        write("bad.txt", c.source);
        const ToolRun run =
            kelvcat("build '" + (dir_ / "bad.txt") + "' '" + (dir_ / "TREASURE.DAT") + "'");
        // Builds the place the message must begin with, such as bad.txt:4, or the bare file name
        // when the fault belongs to no single line.
        const std::string at = (dir_ / "bad.txt") + (c.line ? ":" + std::to_string(c.line) : "");
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_EQ(run.errors.find("kelvcat: " + at + ": "), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.says), npos) << run.errors;
        // A refused source must not leave a catalogue behind, not even one with the items read
        // before the fault. No case builds successfully, so the file can be absent throughout the
        // loop.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "TREASURE.DAT")) << c.says;
    }
}

TEST_F(KelvcatTest, SpecialsGoOnlyIntoSpecialDat) {
    write("specials.txt", with(kGoodItem, "item: 1", "item: -1"));
    const std::string source = "'" + (dir_ / "specials.txt") + "' ";
    ToolRun run = kelvcat("build " + source + "'" + (dir_ / "TREASURE.DAT") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("TREASURE.DAT holds items 1, 2, 3"), npos) << run.errors;
    // The same source is accepted under the other file name, so the refusal above came from the
    // target and not from the item itself.
    EXPECT_EQ(kelvcat("build " + source + "'" + (dir_ / "SPECIAL.DAT") + "'").status, 0);
}

TEST_F(KelvcatTest, ANameTheListCutsIsBuiltWithAWarning) {
    write("items.txt", with(kGoodItem, "Rusty Dagger", "Rusty Dagger of the North"));
    const ToolRun run = kelvcat("build '" + (dir_ / "items.txt") + "' '" + (dir_ / "T.DAT") + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.errors.find(":2: warning: the inventory list shows only the first 20 "
                              "characters of \"Rusty Dagger of the North\""),
              npos)
        << run.errors;
}

// The listing is a source: the shipped catalogues listed and built again are the
// same bytes.
TEST_F(KelvcatTest, AListedCatalogueBuildsBackToTheSameFile) {
    for (const char* file : {"TREASURE.DAT", "SPECIAL.DAT"}) {
        const std::string name = file;
        const ToolRun listed = kelvcat("list '" + kBuildDir + "/" + name + "'");
        ASSERT_EQ(listed.status, 0) << listed.errors;
        // The heading starts with a # and so counts as a comment when the listing is built again.
        EXPECT_EQ(listed.out.find("# " + name + ": "), 0u);
        write("listed.txt", listed.out);
        // The rebuilt file keeps the catalogue's own name, because negative items are refused when
        // the target is TREASURE.DAT.
        ASSERT_EQ(kelvcat("build '" + (dir_ / "listed.txt") + "' '" + (dir_ / name) + "'").status,
                  0);
        EXPECT_EQ(read(dir_ / name), read(kBuildDir + "/" + name)) << name;
    }
}

TEST_F(KelvcatTest, ListingAShortFileShowsWhatIsThereAndFails) {
    write("items.txt", kGoodItem + with(kGoodItem, "item: 1", "item: 2"));
    ASSERT_EQ(
        kelvcat("build '" + (dir_ / "items.txt") + "' '" + (dir_ / "TREASURE.DAT") + "'").status,
        0);
    // Leaves the count of 2, the first record whole and 100 bytes of the second. The listing must
    // print item 1, leave out the broken item 2 and report the difference with status 1.
    write("TREASURE.DAT", read(dir_ / "TREASURE.DAT").substr(0, 2 + 701 + 100));
    const ToolRun run = kelvcat("list '" + (dir_ / "TREASURE.DAT") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("item: 1\nname: Rusty Dagger\n"), npos) << run.out;
    EXPECT_EQ(run.out.find("item: 2"), npos) << run.out;
    EXPECT_NE(run.errors.find("counts 2 records but holds only 1 whole ones"), npos) << run.errors;
}

} // namespace
