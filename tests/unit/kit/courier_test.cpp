// The Royal Couriers: the fee rules against the floating-point arithmetic they
// stand for, a visit's deposits and withdrawals typed at the menu and checked in
// memory and in PLAYER.DAT, and the information screen in both forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "file_size_limit.h"
#include "hub_realm.h"
#include "igm_sdk/hub/courier.h"

using namespace kelvora;
using hub_test::HubRealm;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct FeeCase {
    int32_t amount;
    int32_t keep;
    int32_t cost;
};

TEST(CourierFees, IntegerRules) {
    const FeeCase cases[] = {
        {0, 0, 0},
        {1, 0, 1},
        {99, 98, 99},
        {100, 98, 101},
        {150, 148, 151},
        {500, 494, 505},
        {1000, 989, 1010},
        {1011, 1000, 1021},
        {999999999, 989999999, 1009999998},
        {-1000, -989, -1010},
        // Beyond nine digits the cost no longer fits and stops at the edge.
        {kMax, 2126008810, kMax},
        {kMin, -2126008811, kMin},
    };
    for (const FeeCase& c : cases) {
        EXPECT_EQ(courier_keep(c.amount), c.keep) << c.amount;
        EXPECT_EQ(courier_cost(c.amount), c.cost) << c.amount;
    }
}

// The rules replace a product with the doubles nearest 0.99 and 1.01, taken in
// 64-bit-mantissa precision and truncated; compare with that product directly.
TEST(CourierFees, MatchExtendedPrecisionProduct) {
    if (LDBL_MANT_DIG != 64) {
        GTEST_SKIP() << "long double is not the 80-bit extended format here";
    }
    const long double keep_factor = static_cast<double>(0.99);
    const long double cost_factor = static_cast<double>(1.01);
    auto check = [&](int32_t amount) {
        const long double keep = std::trunc(static_cast<long double>(amount) * keep_factor);
        ASSERT_EQ(courier_keep(amount), static_cast<int32_t>(keep)) << amount;
        const long double cost = std::trunc(static_cast<long double>(amount) * cost_factor);
        if (cost <= kMax) {
            ASSERT_EQ(courier_cost(amount), static_cast<int32_t>(cost)) << amount;
        }
    };
    for (int32_t amount = -20000; amount <= 200000; ++amount) {
        check(amount);
    }
    // Spread over the whole positive range, multiples of 100 included.
    for (int64_t amount = 1; amount <= kMax; amount = amount * 7 + 3) {
        check(static_cast<int32_t>(amount));
        check(static_cast<int32_t>(amount / 100 * 100));
    }
    check(kMax);
}

// The caller's record lies in PLAYER.DAT as account 1 with 7 gold and 7 in the
// bank; the visit starts from the amounts in memory, so a save is plain to see.
class CourierTest : public HubRealm {
  protected:
    void SetUp() override {
        HubRealm::SetUp();
        PlayerRecord first = hub_test::make_warrior("Alpha", 0);
        PlayerRecord stored = hub_test::make_warrior("Tester", 1);
        stored.gold = 7;
        stored.bank = 7;
        write_records("PLAYER.DAT", {first, stored});
        player = stored;
    }

    void visit(int32_t gold, int32_t bank, const std::string& keys) {
        player.gold = gold;
        player.bank = bank;
        hub_test::type_at_menu("R)eturn", keys);
        Courier(1);
    }
};

struct VisitCase {
    const char* what;
    int32_t gold, bank;
    const char* keys;
    int32_t gold_after, bank_after;
    bool paused;        // a transaction ends with a pause, a plain return does not
    const char* prompt; // the amount line as answered, "" when not checked
};

TEST_F(CourierTest, TransactionsSaveTheRecord) {
    const VisitCase cases[] = {
        {"deposit 1000 of 5000", 5000, 0, "D1000\r ", 4000, 989, true,
         "Deposit how many of your 5000 gold pieces (0 Cancels, 1 ALL)? : 1000"},
        {"deposit all with 1", 250, 10, "d1\r ", 0, 257, true,
         "Deposit how many of your 250 gold pieces (0 Cancels, 1 ALL)? : 1"},
        {"deposit more than on hand", 500, 0, "D600\r ", 0, 494, true, ""},
        {"withdraw 1000 of 1011", 0, 1011, "W1000\r ", 1000, 1, true,
         "Withdraw how many of your 1011 gold pieces (0 Cancels, 1 ALL)? : 1000"},
        {"withdraw 1000 of 1010", 5, 1010, "W1000\r ", 1004, 0, true, ""},
        {"withdraw all with 1", 0, 100, "w1\r ", 98, 0, true, ""},
        {"return", 123, 456, "R", 123, 456, false, ""},
        {"enter returns", 123, 456, "\r", 123, 456, false, ""},
        {"any other key returns", 123, 456, "X", 123, 456, false, ""},
    };
    for (const VisitCase& c : cases) {
        SCOPED_TRACE(c.what);
        memory_link_take_output();
        visit(c.gold, c.bank, c.keys);
        EXPECT_EQ(player.gold, c.gold_after);
        EXPECT_EQ(player.bank, c.bank_after);
        const PlayerRecord saved = stored_record("PLAYER.DAT", 1);
        EXPECT_EQ(saved.gold, c.gold_after);
        EXPECT_EQ(saved.bank, c.bank_after);
        EXPECT_STREQ(saved.name, "Tester");
        EXPECT_STREQ(stored_record("PLAYER.DAT", 0).name, "Alpha");
        EXPECT_EQ(hub_test::count_of(memory_link_take_output(), "Press any key to continue"),
                  c.paused ? 1u : 0u);
        if (*c.prompt != '\0') {
            EXPECT_NE(od_screen_model().text().find(c.prompt), std::string::npos)
                << od_screen_model().text();
        }
    }
}

TEST_F(CourierTest, CancelledAmountLeavesWithoutSaving) {
    const char* answers[] = {"D0\r", "D\r", "W0\r", "W\r"};
    for (const char* keys : answers) {
        SCOPED_TRACE(keys);
        memory_link_take_output();
        visit(5000, 5000, keys);
        EXPECT_EQ(player.gold, 5000);
        EXPECT_EQ(player.bank, 5000);
        const PlayerRecord stored = stored_record("PLAYER.DAT", 1);
        EXPECT_EQ(stored.gold, 7);
        EXPECT_EQ(stored.bank, 7);
        EXPECT_EQ(hub_test::count_of(memory_link_take_output(), "Press any key"), 0u);
    }
    // Nothing was written at all: a write also leaves the shared day file.
    EXPECT_TRUE(file_bytes("CURRENT.DAY").empty());
}

// A transaction whose record cannot be written is undone, and the caller told.
TEST_F(CourierTest, TransactionThatCannotBeStoredIsUndone) {
    const char* answers[] = {"D1000\r ", "W1\r "};
    for (const char* keys : answers) {
        SCOPED_TRACE(keys);
        memory_link_take_output();
        {
            FileSizeLimit full_disk(0);
            visit(5000, 3000, keys);
        }
        EXPECT_EQ(player.gold, 5000);
        EXPECT_EQ(player.bank, 3000);
        const PlayerRecord stored = stored_record("PLAYER.DAT", 1);
        EXPECT_EQ(stored.gold, 7);
        EXPECT_EQ(stored.bank, 7);
        const std::string said = memory_link_take_output();
        EXPECT_NE(said.find("Your record could not be written, so Trevor's transaction is "
                            "undone:"),
                  std::string::npos)
            << said;
        EXPECT_EQ(hub_test::count_of(said, "Press any key to continue"), 1u)
            << "the caller reads it before the menu comes back";
    }
}

TEST_F(CourierTest, DepositCannotWrapTheBank) {
    visit(500000000, kMax - 100, "D1\r ");
    EXPECT_EQ(player.gold, 0);
    EXPECT_EQ(player.bank, kMax);
}

TEST_F(CourierTest, MenuScreen) {
    visit(1, 1, "R");
    EXPECT_EQ(od_screen_model().text(),
              "After a few minutes of walking along the walls of the arena, you find a\n"
              "young dark haired man wearing the insignia of the royal bank.  He is very\n"
              "polite when he introduces himself as Trevor announcing:\n"
              "\n"
              "\"As a member of the Royal Couriers, I am\n"
              "authorized to perform all transactions\n"
              "for a modest fee.  What service may I\n"
              "provide for you?\"\n"
              "\n"
              "     D)eposit gold in the LORD bank\n"
              "     W)ithdraw gold from the LORD bank\n"
              "\n"
              "     R)eturn");
    // Trevor's name in dark cyan, the hot keys in bright green.
    EXPECT_EQ(od_screen_model().cell(3, 38).attribute, 0x03);
    EXPECT_EQ(od_screen_model().cell(10, 6).attribute, 0x0A);
}

TEST_F(CourierTest, InformationInABox) {
    Information();
    const ScreenModel& screen = od_screen_model();
    EXPECT_EQ(screen.cell(1, 5).ch, od_control.box_chars[0]);
    EXPECT_EQ(screen.cell(1, 75).ch, od_control.box_chars[2]);
    EXPECT_EQ(screen.cell(13, 5).ch, od_control.box_chars[4]);
    EXPECT_EQ(screen.cell(13, 75).ch, od_control.box_chars[5]);
    EXPECT_EQ(screen.cell(1, 5).attribute, 0x0A);
    EXPECT_EQ(screen.row_text(2).substr(6, 33), "Kelvora's Arena of Warriors v2.00");
    EXPECT_EQ(screen.row_text(12).substr(6, 53),
              "Thank you to all the beta testers, users and friends.");
    EXPECT_EQ(screen.cell(12, 7).attribute, 0x02);
    EXPECT_EQ(screen.cursor_row(), 15);
    EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(CourierTest, InformationPlain) {
    od_control.user_ansi = false;
    Information();
    EXPECT_EQ(od_screen_model().text(), "Kelvora's Arena of Warriors v2.00\n"
                                        "Thank you to all the beta testers, users and friends.");
    EXPECT_EQ(od_screen_model().cursor_row(), 5);
}

} // namespace
