// The death check: the fairy, Minerva's offer and its payment, death with loss,
// the final death in both forms, and spells wearing off for the living.
#include <string>

#include "deeds_fixture.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/npcs/gypsy.h"

using namespace kelvora;

namespace {

// Runs Alive on a warrior with no hit points and follows each way out: the fairy, a paid
// resurrection, or death that ends the session. Keys are queued before the call, and an exit
// arrives as an exception that alive_with_keys turns into a number. Each outcome is then read from
// the player in memory, the record in PLAYER.DAT, the notices queued for node 2, the gypsy's hoard
// and the captured output. The tables rebuild the realm for each case, since a death changes all
// of these.
constexpr auto npos = std::string::npos;
// Must differ from the errorlevels seen here: 0 when death ends the session, 1 when the line
// drops.
constexpr int kReturned = -1;

const char* const kOffer = "Do you will Minerva to resurrect you (Y/n)? ";
const std::string kDeadNotice = "`Bright Green`Hero `Dark Green`has been `bright red`killed!!\n\r";

// Hero, level 5 with 100 hit points at most, lies dead on node 1; node 2 runs
// one of the modules and hears the notices. Hero's Minerva price is 10,000.
class DeathTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        player.level = 5;
        player.hit_max = 100;
        player.hit_points = 0;
        player.gold = 250;
        player.experience = 1005;
        // The file written below holds a single record, so Hero has to be account 0.
        lord.account = 0;
        mark("ZUL_IGMS", 2);
        uint8_t bytes[kHostRecordSize] = {};
        encode_host_record(player, bytes);
        write_file("PLAYER.DAT", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    }

    // A new realm for the next case of a table.
    void fresh_realm() {
        TearDown();
        SetUp();
    }

    // Types keys, then drops the line, so that a wait for one key too many ends
    // the session (errorlevel 1) instead of hanging the test.
    static int alive_with_keys(const std::string& keys) {
        // The keys are queued before the line is dropped, so Alive can use them up before it meets
        // the hang-up.
        memory_link_type(keys);
        memory_link_hang_up();
        try {
            Alive();
        } catch (const deeds_test::ExitCalled& exit) {
            return exit.errorlevel;
        }
        return kReturned;
    }

    PlayerRecord stored_player() const {
        const std::string bytes = read_file("PLAYER.DAT");
        PlayerRecord rec{};
        // A missing or short file yields a zeroed record instead of a read past the end of the
        // string.
        if (bytes.size() >= kHostRecordSize) {
            decode_host_record(reinterpret_cast<const uint8_t*>(bytes.data()), rec);
        }
        return rec;
    }

    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const ActionRecord& rec : queue(2)) {
            texts.emplace_back(rec.text1);
        }
        return texts;
    }

    static int32_t hoard_gold() {
        int32_t gold = 0;
        int16_t gems = 0;
        read_gypsy_hoard(&gold, &gems);
        return gold;
    }
};

TEST_F(DeathTest, AFairySavesTheCallerOnce) {
    lord.fairy = 1;
    EXPECT_EQ(alive_with_keys("  "), kReturned);
    const std::string said = output();

    EXPECT_EQ(player.hit_points, 100);
    EXPECT_EQ(player.dead, 0);
    EXPECT_EQ(lord.fairy, 0);
    // The fairy's rescue does not count against the resurrections and leaves the pouch alone,
    // unlike Minerva's.
    EXPECT_EQ(player.resurrections, 0);
    EXPECT_EQ(player.gold, 250);
    EXPECT_EQ(stored_player().hit_points, 100);
    EXPECT_NE(said.find("The fairy is getting away!"), npos);
    EXPECT_EQ(said.find(kOffer), npos);
    EXPECT_EQ(notices(), (std::vector<std::string>{
                             kDeadNotice, "`Bright Green`Hero `Dark Green`has been saved by a "
                                          "`bright yellow`fairy`green`!\n\r"}));
}

TEST_F(DeathTest, MinervasOfferIsPaidOrRefused) {
    struct Case {
        const char* what;
        const char* answer;
        int32_t bank;
        int16_t gems;
        bool revived;
        int32_t bank_after;
        int32_t hoard_after;
        int16_t resurrections_after;
        const char* told;
    };
    // The hoard gains the pouch of 250 in every case, and the bank pays the price of 10,000 only
    // when the revival succeeds: 250 + 10,000 = 10,250. An offer accepted but not paid for still
    // counts as a resurrection, while N does not.
    const Case cases[] = {
        {"Y with a rich bank", "Y", 10000, 0, true, 0, 10250, 1,
         "It is a very good thing that you are a rich warrior"},
        {"y in lower case", "y", 12000, 0, true, 2000, 10250, 1, "rich warrior"},
        {"Enter counts as Y", "\r", 10000, 0, true, 0, 10250, 1, "rich warrior"},
        {"Y one gold short", "Y", 9999, 0, false, 9999, 250, 1,
         "You do not have enough gold for me in your bank account!"},
        {"G with two gems and a rich bank", "G", 50000, 2, false, 50000, 250, 1,
         "You do not have enough gold"},
        {"N", "N", 50000, 9, false, 50000, 250, 0,
         "Very well, I will just take what is in your pouch and let you die!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_realm();
        player.bank = c.bank;
        player.gems = c.gems;
        // One key ends the death picture, then the answer, then one key for what
        // follows (the pause of a revival, or the way into the afterlife).
        const int result = alive_with_keys(std::string(" ") + c.answer + " ");
        const std::string said = output();

        EXPECT_NE(said.find(kOffer), npos);
        EXPECT_NE(said.find(c.told), npos) << said;
        EXPECT_EQ(player.bank, c.bank_after);
        EXPECT_EQ(player.gold, 0);
        EXPECT_EQ(player.gems, c.gems);
        EXPECT_EQ(player.resurrections, c.resurrections_after);
        EXPECT_EQ(hoard_gold(), c.hoard_after);
        if (c.revived) {
            EXPECT_EQ(result, kReturned);
            EXPECT_EQ(player.hit_points, 100);
            EXPECT_EQ(player.dead, 0);
            EXPECT_EQ(player.experience, 1005);
            EXPECT_EQ(stored_player().bank, c.bank_after);
            EXPECT_EQ(stored_player().hit_points, 100);
            EXPECT_EQ(notices(),
                      (std::vector<std::string>{kDeadNotice, "`Bright green`Hero `Dark Green`has "
                                                             "been resurrected by Minerva!\n\r"}));
        } else {
            // Errorlevel 0 shows that the death itself ended the session; a wait for a further key
            // would have given 1.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(player.dead, 5);
            // A tenth of 1005, cut to a whole number, is 100, which leaves 905.
            EXPECT_EQ(player.experience, 905);
            EXPECT_NE(said.find("Press any key to enter the after life..."), npos);
            EXPECT_EQ(notices(), std::vector<std::string>{kDeadNotice});
        }
    }
}

TEST_F(DeathTest, PayingInGemsTakesSomeGemsAndAllTheGold) {
    // The number of gems taken is not fixed, so the checks accept any count from 0 to 5 and
    // require that what left the player is exactly what reached the hoard. Several runs give
    // different amounts a chance to occur.
    for (int death = 0; death < 5; ++death) {
        SCOPED_TRACE(death);
        fresh_realm();
        player.gems = 5;
        player.bank = 0;
        EXPECT_EQ(alive_with_keys(" G "), kReturned);
        EXPECT_NE(output().find("You are a brilliant warrior"), npos);
        EXPECT_GE(player.gems, 0);
        EXPECT_LE(player.gems, 5);
        int32_t gold = 0;
        int16_t gems = 0;
        read_gypsy_hoard(&gold, &gems);
        EXPECT_EQ(gold, 250);
        EXPECT_EQ(gems, 5 - player.gems);
        EXPECT_EQ(player.gold, 0);
        EXPECT_EQ(player.hit_points, 100);
        EXPECT_EQ(player.resurrections, 1);
    }
}

TEST_F(DeathTest, ATenthOfTheExperienceIsLost) {
    struct Case {
        int32_t experience, after;
    };
    // The tenth is cut to a whole number before it is subtracted: 9 loses 0 and stays 9, while 10
    // loses 1 and becomes 9.
    for (const Case c : {Case{1005, 905}, Case{9, 9}, Case{10, 9}, Case{0, 0}}) {
        SCOPED_TRACE(c.experience);
        fresh_realm();
        player.experience = c.experience;
        EXPECT_EQ(alive_with_keys(" N "), 0);
        EXPECT_EQ(player.experience, c.after);
    }
}

TEST_F(DeathTest, WithTheDaysResurrectionsUsedUpDeathIsFinal) {
    struct Case {
        bool ansi;
        std::string shown;
    };
    // The plain form is expected as one unbroken run of text. In the window form the sentences are
    // looked up separately, so other output may come between them.
    const Case cases[] = {
        {false, "You have been killed!!!There is no-one to save you this time.Press any key to "
                "enter the afterlife..."},
        {true, "There is no-one to save you this time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi ? "window" : "plain");
        fresh_realm();
        od_control.user_ansi = c.ansi;
        // Three used resurrections reach the limit in force here, so neither the fairy nor Minerva
        // may step in. The pouch and the tenth of the experience are lost all the same.
        player.resurrections = 3;
        lord.fairy = 1; // not even looked at
        EXPECT_EQ(alive_with_keys("  "), 0);
        const std::string said = output();

        EXPECT_NE(said.find(c.shown), npos) << said;
        EXPECT_EQ(said.find(kOffer), npos);
        EXPECT_EQ(said.find("fairy"), npos);
        if (c.ansi) {
            EXPECT_NE(said.find("You have been killed"), npos);
            EXPECT_NE(said.find("Press any key to enter the afterlife..."), npos);
        }
        EXPECT_EQ(lord.fairy, 1);
        EXPECT_EQ(player.dead, 5);
        EXPECT_EQ(player.gold, 0);
        EXPECT_EQ(player.experience, 905);
        EXPECT_EQ(player.resurrections, 3);
        EXPECT_EQ(hoard_gold(), 250);
        EXPECT_EQ(notices(), std::vector<std::string>{kDeadNotice});
    }
}

TEST_F(DeathTest, UnlimitedResurrectionsAlwaysOfferOne) {
    // 255 stands for no limit, so a count of 200 still brings the offer and simply goes up to 201.
    // It is set after SetUp has run and applies to this test's realm.
    max_resurrections = 255;
    player.resurrections = 200;
    player.bank = 10000;
    EXPECT_EQ(alive_with_keys(" Y "), kReturned);
    EXPECT_NE(output().find(kOffer), npos);
    EXPECT_EQ(player.resurrections, 201);
    EXPECT_EQ(player.hit_points, 100);
}

TEST_F(DeathTest, ASpellWearsOffTwoMinutesAfterCasting) {
    od_control.user_timelimit = 30;
    od_kernel();
    player.hit_points = 50;
    player.defence = 15;
    player.strength = 23;
    spell[kSpellDefence] = SpellSlot{5, 30};  // cast with 30 minutes left
    spell[kSpellStrength] = SpellSlot{3, 29}; // cast a minute later

    // The fake clock moves 61 seconds and od_kernel brings the time left from 30 to 29 minutes.
    // The defence spell is then one minute old and must hold.
    deeds_test::fake_now_ms += 61 * 1000;
    od_kernel();
    ASSERT_EQ(od_control.user_timelimit, 29);
    // With no keys typed, any pause would meet the dropped line and give 1, so a plain return also
    // proves that nothing was announced.
    EXPECT_EQ(alive_with_keys(""), kReturned);
    EXPECT_EQ(player.defence, 15);
    EXPECT_EQ(output().find("wore off"), npos);

    od_use_memory_link(); // the last one was dropped
    // Now 120 seconds have passed and 28 minutes remain. Defence, cast at 30, is two minutes old
    // and ends, so 15 - 5 = 10; strength, cast at 29, is one minute old and keeps its 3 points.
    deeds_test::fake_now_ms += 59 * 1000;
    od_kernel();
    ASSERT_EQ(od_control.user_timelimit, 28);
    // The single key answers the pause after the message that spells wore off.
    EXPECT_EQ(alive_with_keys(" "), kReturned);
    EXPECT_NE(output().find("One or more of your spells wore off."), npos);
    EXPECT_EQ(player.defence, 10);
    EXPECT_EQ(spell[kSpellDefence].amount, 0);
    EXPECT_EQ(spell[kSpellDefence].minutes, 0);
    EXPECT_EQ(player.strength, 23);
    EXPECT_EQ(spell[kSpellStrength].amount, 3);
    EXPECT_EQ(player.hit_points, 50);

    // Nothing is taken off twice.
    od_use_memory_link();
    // The cleared slot has nothing left to subtract, so defence stays at 10 and no pause asks for
    // a key.
    EXPECT_EQ(alive_with_keys(""), kReturned);
    EXPECT_EQ(player.defence, 10);
}

} // namespace
