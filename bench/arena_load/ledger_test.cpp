// The load run's bookkeeping: a fault in it would report a clean run over lost or
// torn lines, so each kind of outcome is shown on a small ledger.
#include "ledger.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvora::bench {
namespace {

// Checks the load run's bookkeeping on hand-written events, with times in plain seconds, so
// nothing here starts a session or waits. The first test covers the text of a line and the handle
// that names its sender. The ledger cases then each fill a fresh Ledger through a small function,
// settle it with one shared window and last moment, and compare nine counts. The departure cases
// do the same with pairs of visitors and settle_departures.
TEST(LoadLines, TagsRoundTripAndAvoidYesNoKeys) {
    for (const int length : {0, 7, 40}) {
        const std::string line = make_line(42, 1234, length, 99);
        Tag tag;
        ASSERT_TRUE(parse_tag(line, &tag)) << line;
        EXPECT_EQ(tag.session, 42);
        EXPECT_EQ(tag.seq, 1234);
        // The whole line is searched, filler and leading characters included, since a waiting
        // question would react to a key at any place in it.
        EXPECT_EQ(line.find_first_of("YyNn`"), std::string::npos) << line;
    }
    const std::string line = make_line(7, 3, 20, 5);
    Tag tag;
    // The tag has to be found inside the text, not only at its start.
    EXPECT_TRUE(parse_tag("Y" + line, &tag)) << "a key left over before the line";
    EXPECT_FALSE(parse_tag(line.substr(0, line.size() - 3), &tag)) << "cut short";
    std::string changed = line;
    // Flipping the lowest bit swaps one character for another and keeps the length, so comparing
    // lengths would not notice the change.
    changed[line.find('#') + 15] ^= 1;
    EXPECT_FALSE(parse_tag(changed, &tag)) << "a changed character";
    EXPECT_EQ(session_of_handle(handle_of(17)), 17);
    // 0 means the handle belongs to none of the scripted callers, which is why sessions in these
    // tests are numbered from 1.
    EXPECT_EQ(session_of_handle("Sir Galahad"), 0);
}

// The counts a case compares. Those a case leaves out stay 0 and are still checked, so an empty
// list expects nine zeros. The order of the fields matters: the test below fills them by position.
struct Counts {
    long owed = 0;
    long delivered = 0;
    long lost = 0;
    long doubled = 0;
    long torn = 0;
    long reordered = 0;
    long extra = 0;
    long eaten = 0;
    long noise = 0;
};

struct Case {
    const char* name;
    std::function<void(Ledger&)> events;
    Counts expected;
};

const std::string kLine1 = make_line(1, 1, 12, 1);
const std::string kLine2 = make_line(1, 2, 12, 2);
const std::string kHandle1 = handle_of(1);

// Sender 1 and receiver 2 stay throughout unless a case says otherwise; the
// window is 2 s.
void both_stay(Ledger& ledger) {
    // Entering at 0 comes before every line typed here. The sender counts as a receiver too, so
    // with both staying each line is owed twice.
    ledger.stay(1, 0, kNever);
    ledger.stay(2, 0, kNever);
}

void send(Ledger& ledger, int seq, const std::string& text, double at) {
    // Typing comes 0.1 s before the sender's screen shows the line: one sent at 1.0 was typed at
    // 0.9. Arrivals are judged against the first time, the window runs from the second.
    ledger.typed(1, seq, text, at - 0.1);
    ledger.sent(1, text, at);
}

const Case kCases[] = {
    {"shown at the sender's own screen and the other's",
     [](Ledger& l) {
         both_stay(l);
         send(l, 1, kLine1, 1.0);
         l.shown(1, kHandle1, kLine1, 1.2);
         l.shown(2, kHandle1, kLine1, 1.3);
     },
     {.owed = 2, .delivered = 2}},
    {"never shown at one receiver",
     [](Ledger& l) {
         both_stay(l);
         send(l, 1, kLine1, 1.0);
         l.shown(1, kHandle1, kLine1, 1.2);
     },
     {.owed = 2, .delivered = 1, .lost = 1}},
    {"a receiver that came after the line, or left within the window, is not owed it",
     [](Ledger& l) {
         l.stay(1, 0, kNever);
         // Session 2 enters at 1.5, after the typing at 0.9. Session 3 leaves at 2.5, before 1.0 +
         // 2 = 3.0. Only the sender is owed the line, and what session 3 showed is extra.
         l.stay(2, 1.5, kNever);
         l.stay(3, 0, 2.5);
         send(l, 1, kLine1, 1.0);
         l.shown(1, kHandle1, kLine1, 1.2);
         l.shown(3, kHandle1, kLine1, 1.4);
     },
     {.owed = 1, .delivered = 1, .extra = 1}},
    {"a receiver that came while the line was on its way is not owed it",
     [](Ledger& l) {
         l.stay(1, 0, kNever);
         // 0.95 lies between the typing at 0.9 and the sending at 1.0. Session 2 showing the line
         // makes it extra; session 3 not showing it is no loss.
         l.stay(2, 0.95, kNever);
         l.stay(3, 0.95, kNever);
         send(l, 1, kLine1, 1.0);
         l.shown(1, kHandle1, kLine1, 1.2);
         l.shown(2, kHandle1, kLine1, 1.3);
     },
     {.owed = 1, .delivered = 1, .extra = 1}},
    {"shown twice",
     [](Ledger& l) {
         both_stay(l);
         send(l, 1, kLine1, 1.0);
         l.shown(1, kHandle1, kLine1, 1.2);
         l.shown(2, kHandle1, kLine1, 1.3);
         l.shown(2, kHandle1, kLine1, 1.7);
     },
     {.owed = 2, .delivered = 2, .doubled = 1}},
    {"a later line shown first",
     [](Ledger& l) {
         both_stay(l);
         send(l, 1, kLine1, 1.0);
         send(l, 2, kLine2, 1.1);
         l.shown(1, kHandle1, kLine1, 1.2);
         l.shown(1, kHandle1, kLine2, 1.2);
         l.shown(2, kHandle1, kLine2, 1.3);
         l.shown(2, kHandle1, kLine1, 1.3);
     },
     {.owed = 4, .delivered = 4, .reordered = 1}},
    {"cut short, changed, or under another sender's handle",
     [](Ledger& l) {
         both_stay(l);
         send(l, 1, kLine1, 1.0);
         l.shown(1, kHandle1, kLine1, 1.2);
         l.shown(2, kHandle1, kLine1.substr(0, 20), 1.3);
         // The tag is still whole here, but the text differs from what the sender's screen showed,
         // so it is torn. With all three showings torn, receiver 2 still lacks the line and it is
         // lost as well.
         l.shown(2, kHandle1, "x" + kLine1, 1.3);
         l.shown(2, handle_of(2), kLine1, 1.3);
     },
     {.owed = 2, .delivered = 1, .lost = 1, .torn = 3}},
    {"taken by a prompt before it was sent: nobody is owed it",
     [](Ledger& l) {
         both_stay(l);
         l.typed(1, 1, kLine1, 0.9);
     },
     {.eaten = 1}},
    {"sent after a prompt took part of its tag, and shown as sent",
     [](Ledger& l) {
         both_stay(l);
         // Without its first five characters the line counts as neither eaten nor torn: it was
         // sent, and it was shown exactly as sent. The ledger's mangled count is not among those
         // compared.
         const std::string spoiled = kLine1.substr(5);
         l.typed(1, 1, kLine1, 0.9);
         l.sent(1, spoiled, 1.0);
         l.shown(2, kHandle1, spoiled, 1.2);
     },
     {}},
    {"its sender killed before its screen showed the line: whole, not owed",
     [](Ledger& l) {
         l.stay(1, 0, 1.05);
         l.stay(2, 0, kNever);
         // There is no sent event, yet the line is not eaten, because a receiver showed it. Its
         // missing first character does not make it torn.
         l.typed(1, 1, kLine1, 0.9);
         l.shown(2, kHandle1, kLine1.substr(1), 1.2);
     },
     {.extra = 1}},
    {"a stray key sent as a line of its own",
     [](Ledger& l) {
         both_stay(l);
         l.shown(2, kHandle1, "T", 1.2);
     },
     {.noise = 1}},
    {"lines after the last judged moment are not judged",
     [](Ledger& l) {
         both_stay(l);
         // 9.5 is past the last judged moment, 9.0, so the line is not lost though no screen
         // showed it.
         send(l, 1, kLine1, 9.5);
     },
     {}},
};

TEST(LoadLedger, SettlesEachOutcome) {
    for (const Case& c : kCases) {
        Ledger ledger;
        c.events(ledger);
        const LedgerResult r = ledger.settle(2.0, 9.0);
        // Filled by position, so this list must follow the order of the fields in Counts.
        const Counts got = {r.owed,      r.delivered, r.lost,  r.doubled, r.torn,
                            r.reordered, r.extra,     r.eaten, r.noise};
        const Counts& want = c.expected;
        EXPECT_EQ(got.owed, want.owed) << c.name;
        EXPECT_EQ(got.delivered, want.delivered) << c.name;
        EXPECT_EQ(got.lost, want.lost) << c.name;
        EXPECT_EQ(got.doubled, want.doubled) << c.name;
        EXPECT_EQ(got.torn, want.torn) << c.name;
        EXPECT_EQ(got.reordered, want.reordered) << c.name;
        EXPECT_EQ(got.extra, want.extra) << c.name;
        EXPECT_EQ(got.eaten, want.eaten) << c.name;
        EXPECT_EQ(got.noise, want.noise) << c.name;
    }
}

TEST(LoadLedger, DelaysRunFromTheSendersScreen) {
    Ledger ledger;
    both_stay(ledger);
    send(ledger, 1, kLine1, 1.0);
    ledger.shown(2, kHandle1, kLine1, 1.25);
    const LedgerResult r = ledger.settle(2.0, 9.0);
    // One showing gives one delay, 1.25 - 1.0 = 0.25 s. The assertion stops the test before an
    // empty list is indexed.
    ASSERT_EQ(r.latencies_ms.size(), 1u);
    EXPECT_NEAR(r.latencies_ms[0], 250.0, 1e-6);
}

// Departures: "gone" leaves at 10 s and its process is reaped at 10.2 s; the
// window is 2 s.
TEST(LoadDepartures, OwedToWhoStayedAndShownWheneverItCame) {
    struct DepartureCase {
        const char* name;
        Visitor other;
        long owed;
        long shown;
    };
    // The other visitor is owed this departure if it entered before 10.0 and stayed until 10.2 + 2
    // = 12.2. Leaving at 11.0 is therefore too early.
    const Visitor gone = {"Gone", true, 1.0, 10.0, 10.2, {}};
    const DepartureCase cases[] = {
        {"shown after the reap", {"Other", true, 0, kNever, kNever, {{"Gone", 10.4}}}, 1, 1},
        // A session the toolkit ended sends its departure before it is reaped,
        // and the two screens are read one after the other.
        {"shown before the reap and before its own end notice was read",
         {"Other", true, 0, kNever, kNever, {{"Gone", 9.99}}},
         1,
         1},
        {"never shown", {"Other", true, 0, kNever, kNever, {{"Someone", 10.4}}}, 1, 0},
        {"came after it began to leave", {"Other", true, 10.1, kNever, kNever, {}}, 0, 0},
        {"left within the window", {"Other", true, 0, 11.0, 11.1, {}}, 0, 0},
    };
    for (const DepartureCase& c : cases) {
        const DepartureResult r = settle_departures({gone, c.other}, 2.0);
        EXPECT_EQ(r.owed, c.owed) << c.name;
        EXPECT_EQ(r.shown, c.shown) << c.name;
        // Each departure owed but not shown must leave one example.
        EXPECT_EQ(r.examples.size(), static_cast<size_t>(c.owed - c.shown)) << c.name;
    }
    // One that never ran its exit path (killed) owes nobody a departure.
    Visitor killed = gone;
    // The other visitor stays throughout and would be owed the departure; only this flag brings
    // the count to 0.
    killed.exited = false;
    const Visitor other = {"Other", false, 0, kNever, kNever, {}};
    EXPECT_EQ(settle_departures({killed, other}, 2.0).owed, 0);
}

} // namespace
} // namespace kelvora::bench
