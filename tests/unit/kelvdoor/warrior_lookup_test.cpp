// Which LORD warrior the launcher takes for a caller: the real name first, then
// the alias as LORD's user name, never the warrior's name; case, colour codes
// and blanks around names do not matter.
#include "kelvdoor/warrior_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "igm_sdk/store/record_codec.h"
#include "unit/platform/temp_dir.h"

using namespace kelvora;
using namespace kelvora::kelvdoor;

namespace {

struct Warrior {
    const char* name;
    const char* real_name;
};

// A PLAYER.DAT at path holding the warriors in order.
void write_players(const std::string& path, const std::vector<Warrior>& warriors) {
    std::string bytes;
    for (const Warrior& warrior : warriors) {
        PlayerRecord rec = {};
        std::strncpy(rec.name, warrior.name, sizeof rec.name - 1);
        std::strncpy(rec.real_name, warrior.real_name, sizeof rec.real_name - 1);
        uint8_t record[kHostRecordSize];
        encode_host_record(rec, record);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WarriorLookupTest, RealNameThenAlias) {
    TempDir dir;
    write_players(dir / "PLAYER.DAT", {
                                          {"`2Sir `0Galahad", "Gordon Hale"},
                                          {"Lady Rowena", "Rachel Moore"},
                                          {"Kord", "Sir Galahad"},
                                          {"", ""},
                                      });
    const struct {
        const char* real_name;
        const char* alias;
        int account; // -1: not found
        const char* how;
    } cases[] = {
        {"Gordon Hale", "Whoever", 0, "real name"},
        {"  RACHEL moore ", "", 1, "real name"},
        {"Nobody", "rachel moore", 1, "alias as user name"},
        // A warrior's name proves nobody's identity.
        {"Nobody", "lady rowena", -1, ""},
        // The warrior's colour codes are no part of the name.
        {"", "Sir Galahad", 2, "alias as user name"},
        {"", "sir  galahad", -1, ""},
        {"Nobody", "Nobody", -1, ""},
        {"", "", -1, ""},
        {"`2", "``", -1, ""},
    };
    for (const auto& c : cases) {
        FoundWarrior found;
        const LookupResult result = find_warrior(dir.path(), c.real_name, c.alias, &found);
        if (c.account < 0) {
            EXPECT_EQ(result, LookupResult::not_found) << c.real_name << " / " << c.alias;
            continue;
        }
        ASSERT_EQ(result, LookupResult::found) << c.real_name << " / " << c.alias;
        EXPECT_EQ(found.account, c.account) << c.real_name << " / " << c.alias;
        EXPECT_STREQ(found.how, c.how) << c.real_name << " / " << c.alias;
    }
    FoundWarrior found;
    ASSERT_EQ(find_warrior(dir.path(), "", "sir galahad", &found), LookupResult::found);
    EXPECT_EQ(found.account, 2) << "a user name outranks a warrior name";
    ASSERT_EQ(find_warrior(dir.path(), "Rachel Moore", "Sir Galahad", &found), LookupResult::found);
    EXPECT_EQ(found.account, 1) << "the real name outranks the alias";
}

TEST(WarriorLookupTest, PlayerFileFoundWhateverItsCaseOrMissing) {
    TempDir dir;
    FoundWarrior found;
    EXPECT_EQ(find_warrior(dir.path(), "A B", "C", &found), LookupResult::no_player_file);
    // A torn last record is no warrior.
    write_players(dir / "player.dat", {{"One", "A B"}, {"Two", "C D"}});
    std::filesystem::resize_file(dir / "player.dat", kHostRecordSize + 100);
    ASSERT_EQ(find_warrior(dir.path(), "A B", "", &found), LookupResult::found);
    EXPECT_EQ(found.account, 0);
    EXPECT_EQ(find_warrior(dir.path(), "C D", "", &found), LookupResult::not_found);
}

// A FIFO or a device in PLAYER.DAT's place is no player file: the search neither
// waits for a writer nor reads without end.
TEST(WarriorLookupTest, PlayerFileThatIsNoFile) {
    TempDir fifo_dir;
    ASSERT_EQ(mkfifo((fifo_dir / "PLAYER.DAT").c_str(), 0600), 0);
    TempDir device_dir;
    std::filesystem::create_symlink("/dev/zero", device_dir / "PLAYER.DAT");
    for (const TempDir* dir : {&fifo_dir, &device_dir}) {
        FoundWarrior found;
        EXPECT_EQ(find_warrior(dir->path(), "A B", "C", &found), LookupResult::no_player_file);
    }
}

} // namespace
