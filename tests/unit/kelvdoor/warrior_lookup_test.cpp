// Which LORD warrior the launcher takes for a caller: the one whose recorded
// user name is the caller's real name, or the alias on a LORD that records
// aliases, never by the other name or the warrior's name; case, colour codes and
// blanks around names do not matter.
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

// Mallory calls with Gordon Hale's name as alias: on a board whose LORD keeps
// real names he must not get Gordon's warrior, nor Rachel hers by her alias.
TEST(WarriorLookupTest, OnlyTheNameLordKeepsForTheBoard) {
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
        NameMode mode;
        int account; // -1: not found
    } cases[] = {
        {"Gordon Hale", "Whoever", NameMode::real_name, 0},
        {"  RACHEL moore ", "", NameMode::real_name, 1},
        {"Mallory Nobody", "Gordon Hale", NameMode::real_name, -1},
        {"Rachel Moore", "Sir Galahad", NameMode::real_name, 1},
        {"Gordon Hale", "Mallory", NameMode::alias, -1},
        {"Mallory Nobody", "gordon HALE", NameMode::alias, 0},
        {"Gordon Hale", "", NameMode::alias, -1},
        // A warrior's name proves nobody's identity.
        {"lady rowena", "lady rowena", NameMode::real_name, -1},
        {"lady rowena", "lady rowena", NameMode::alias, -1},
        // The warrior's colour codes are no part of the name.
        {"Sir Galahad", "", NameMode::real_name, 2},
        {"sir  galahad", "", NameMode::real_name, -1},
        {"", "", NameMode::real_name, -1},
        {"`2", "``", NameMode::alias, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.real_name) + " / " + c.alias +
                     (c.mode == NameMode::alias ? " by alias" : " by real name"));
        FoundWarrior found;
        const LookupResult result = find_warrior(dir.path(), c.real_name, c.alias, c.mode, &found);
        if (c.account < 0) {
            EXPECT_EQ(result, LookupResult::not_found);
            continue;
        }
        ASSERT_EQ(result, LookupResult::found);
        EXPECT_EQ(found.account, c.account);
    }
}

TEST(WarriorLookupTest, PlayerFileFoundWhateverItsCaseOrMissing) {
    TempDir dir;
    FoundWarrior found;
    EXPECT_EQ(find_warrior(dir.path(), "A B", "C", NameMode::real_name, &found),
              LookupResult::no_player_file);
    // A torn last record is no warrior.
    write_players(dir / "player.dat", {{"One", "A B"}, {"Two", "C D"}});
    std::filesystem::resize_file(dir / "player.dat", kHostRecordSize + 100);
    ASSERT_EQ(find_warrior(dir.path(), "A B", "", NameMode::real_name, &found),
              LookupResult::found);
    EXPECT_EQ(found.account, 0);
    EXPECT_EQ(find_warrior(dir.path(), "C D", "", NameMode::real_name, &found),
              LookupResult::not_found);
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
        EXPECT_EQ(find_warrior(dir->path(), "A B", "C", NameMode::real_name, &found),
                  LookupResult::no_player_file);
    }
}

} // namespace
