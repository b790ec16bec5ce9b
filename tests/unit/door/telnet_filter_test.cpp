// The telnet filter: commands out of the input, 0xFF doubled in the output,
// commands split between reads; the negotiation by the Q method, against every
// answer a client may give to the toolkit's offers, the client's own offers, and
// clients that would loop with a naive server; the window size and terminal type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/telnet_filter.h"

namespace {

std::string filter_pieces(const std::vector<std::string>& pieces) {
    TelnetFilter filter;
    std::string out;
    for (std::string piece : pieces) {
        auto* bytes = reinterpret_cast<unsigned char*>(piece.data());
        std::string replies;
        out.append(piece.data(), filter.filter(bytes, piece.size(), replies));
    }
    return out;
}

struct TelnetCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string data;
};

class TelnetTable : public ::testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetTable, LeavesTheData) {
    EXPECT_EQ(filter_pieces(GetParam().pieces), GetParam().data) << GetParam().name;
}

const TelnetCase kCases[] = {
    {"plain", {"abc"}, "abc"},
    {"IAC IAC is 0xFF",
     {"a\xff\xff"
      "b"},
     "a\xff"
     "b"},
    {"WILL", {"\xff\xfb\x01x"}, "x"},
    {"WONT", {"\xff\xfc\x03x"}, "x"},
    {"DO", {"\xff\xfd\x18x"}, "x"},
    {"DONT", {"\xff\xfe\x1fx"}, "x"},
    {"option byte 0xFF", {"\xff\xfd\xffx"}, "x"},
    {"NOP", {"\xff\xf1x"}, "x"},
    {"subnegotiation", {std::string("\xff\xfa\x18\x00xterm\xff\xf0z", 12)}, "z"},
    {"IAC IAC inside SB",
     {"\xff\xfa\x18\xff\xff"
      "a\xff\xf0"
      "b"},
     "b"},
    {"CR NUL left for the decoder", {std::string("\r\0", 2)}, std::string("\r\0", 2)},
    {"IAC at the end of a read",
     {"a\xff", "\xfb\x01"
               "b"},
     "ab"},
    {"IAC IAC split", {"\xff", "\xff"}, "\xff"},
    {"SB split",
     {"\xff\xfa\x1f"
      "ab",
      "c\xff",
      "\xf0"
      "d"},
     "d"},
};

INSTANTIATE_TEST_SUITE_P(Telnet, TelnetTable, ::testing::ValuesIn(kCases));

using Side = TelnetFilter::Side;
using namespace telnet;

std::string cmd(unsigned char verb, unsigned char option) {
    return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// Feeds what the client sent; returns the toolkit's answers.
std::string feed(TelnetFilter& filter, std::string bytes) {
    std::string replies;
    filter.filter(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), replies);
    return replies;
}

constexpr unsigned char kTimingMark = 6;
constexpr unsigned char kLinemode = 34;

TEST(TelnetOffers, ABbsOffersEchoAndSuppressGoAheadAndBinaryBothWays) {
    TelnetFilter filter;
    EXPECT_EQ(filter.start(), cmd(kWill, kEcho) + cmd(kWill, kSga) + cmd(kDo, kSga) +
                                  cmd(kWill, kBinary) + cmd(kDo, kBinary));
    EXPECT_EQ(filter.us(kEcho), Side::want_yes);
    EXPECT_EQ(filter.us(kSga), Side::want_yes);
    EXPECT_EQ(filter.him(kSga), Side::want_yes);
    EXPECT_EQ(filter.us(kBinary), Side::want_yes);
    EXPECT_EQ(filter.him(kBinary), Side::want_yes);
}

// Each answer a client may give to one of the offers, alone or repeated: the
// state it leaves and what the toolkit says back.
struct AnswerCase {
    const char* name;
    std::string answers;
    unsigned char option;
    bool his_side;
    Side state;
    std::string replies;
};

class TelnetAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TelnetAnswers, SettleWithoutAnswerUnlessTheClientChangesItsMind) {
    const AnswerCase& test = GetParam();
    TelnetFilter filter;
    filter.start();
    EXPECT_EQ(feed(filter, test.answers), test.replies) << test.name;
    EXPECT_EQ(test.his_side ? filter.him(test.option) : filter.us(test.option), test.state)
        << test.name;
}

const AnswerCase kAnswers[] = {
    {"DO ECHO accepts", cmd(kDo, kEcho), kEcho, false, Side::yes, ""},
    {"DONT ECHO refuses", cmd(kDont, kEcho), kEcho, false, Side::no, ""},
    {"DO ECHO twice", cmd(kDo, kEcho) + cmd(kDo, kEcho), kEcho, false, Side::yes, ""},
    {"DONT ECHO twice", cmd(kDont, kEcho) + cmd(kDont, kEcho), kEcho, false, Side::no, ""},
    {"DO then DONT ECHO", cmd(kDo, kEcho) + cmd(kDont, kEcho), kEcho, false, Side::no,
     cmd(kWont, kEcho)},
    {"DONT then DO ECHO", cmd(kDont, kEcho) + cmd(kDo, kEcho), kEcho, false, Side::yes,
     cmd(kWill, kEcho)},
    {"WILL ECHO is no answer, and refused", cmd(kWill, kEcho), kEcho, false, Side::want_yes,
     cmd(kDont, kEcho)},
    {"WONT ECHO is no answer", cmd(kWont, kEcho), kEcho, false, Side::want_yes, ""},
    {"DO SGA accepts", cmd(kDo, kSga), kSga, false, Side::yes, ""},
    {"DONT SGA refuses", cmd(kDont, kSga), kSga, false, Side::no, ""},
    {"WILL SGA accepts", cmd(kWill, kSga), kSga, true, Side::yes, ""},
    {"WONT SGA refuses", cmd(kWont, kSga), kSga, true, Side::no, ""},
    {"WILL SGA twice", cmd(kWill, kSga) + cmd(kWill, kSga), kSga, true, Side::yes, ""},
    {"WILL then WONT SGA", cmd(kWill, kSga) + cmd(kWont, kSga), kSga, true, Side::no,
     cmd(kDont, kSga)},
    {"WONT then WILL SGA", cmd(kWont, kSga) + cmd(kWill, kSga), kSga, true, Side::yes,
     cmd(kDo, kSga)},
    {"DO BINARY accepts", cmd(kDo, kBinary), kBinary, false, Side::yes, ""},
    {"DONT BINARY refuses", cmd(kDont, kBinary), kBinary, false, Side::no, ""},
    {"WILL BINARY accepts", cmd(kWill, kBinary), kBinary, true, Side::yes, ""},
    {"WONT BINARY refuses", cmd(kWont, kBinary), kBinary, true, Side::no, ""},
    {"DONT then DO BINARY", cmd(kDont, kBinary) + cmd(kDo, kBinary), kBinary, false, Side::yes,
     cmd(kWill, kBinary)},
};

INSTANTIATE_TEST_SUITE_P(Offers, TelnetAnswers, ::testing::ValuesIn(kAnswers));

// The client's own offers and requests, on a fresh connection.
struct RequestCase {
    const char* name;
    std::string sent;
    std::string replies;
};

class TelnetRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(TelnetRequests, GetOneAnswerEach) {
    TelnetFilter filter;
    EXPECT_EQ(feed(filter, GetParam().sent), GetParam().replies) << GetParam().name;
}

const std::string kAskTerminalType = "\xff\xfa\x18\x01\xff\xf0";

const RequestCase kRequests[] = {
    {"WILL BINARY taken", cmd(kWill, kBinary), cmd(kDo, kBinary)},
    {"DO BINARY taken", cmd(kDo, kBinary), cmd(kWill, kBinary)},
    {"WILL BINARY twice: one answer", cmd(kWill, kBinary) + cmd(kWill, kBinary), cmd(kDo, kBinary)},
    {"DO ECHO taken", cmd(kDo, kEcho), cmd(kWill, kEcho)},
    {"WILL ECHO refused", cmd(kWill, kEcho), cmd(kDont, kEcho)},
    {"DO SGA taken", cmd(kDo, kSga), cmd(kWill, kSga)},
    {"WILL NAWS taken", cmd(kWill, kNaws), cmd(kDo, kNaws)},
    {"DO NAWS refused", cmd(kDo, kNaws), cmd(kWont, kNaws)},
    {"WILL TTYPE taken and asked", cmd(kWill, kTtype), cmd(kDo, kTtype) + kAskTerminalType},
    {"DO TIMING-MARK refused", cmd(kDo, kTimingMark), cmd(kWont, kTimingMark)},
    {"WILL LINEMODE refused", cmd(kWill, kLinemode), cmd(kDont, kLinemode)},
    {"WONT and DONT of what is off: nothing", cmd(kWont, kLinemode) + cmd(kDont, kEcho), ""},
    {"DO ECHO, DONT ECHO, DO ECHO", cmd(kDo, kEcho) + cmd(kDont, kEcho) + cmd(kDo, kEcho),
     cmd(kWill, kEcho) + cmd(kWont, kEcho) + cmd(kWill, kEcho)},
    {"option 255", cmd(kWill, 255) + cmd(kDo, 255), cmd(kDont, 255) + cmd(kWont, 255)},
    {"WILL LINEMODE at every refusal: a few answers, then none",
     [] {
         std::string again_and_again;
         for (int i = 0; i < 20; ++i) {
             again_and_again += cmd(kWill, kLinemode);
         }
         return again_and_again;
     }(),
     [] {
         std::string six;
         for (int i = 0; i < 6; ++i) {
             six += cmd(kDont, kLinemode);
         }
         return six;
     }()},
};

INSTANTIATE_TEST_SUITE_P(Client, TelnetRequests, ::testing::ValuesIn(kRequests));

// A client that answers every command it receives, by some rule of its own,
// against the toolkit's filter until neither has anything more to say.
using ClientRule = std::string (*)(unsigned char verb, unsigned char option);

// How many commands the toolkit sent before the exchange fell silent; -1 when it
// was still going after many rounds. The client opens with words of its own.
int commands_until_silent(ClientRule rule, const std::string& opening) {
    TelnetFilter filter;
    std::string from_toolkit = filter.start() + feed(filter, opening);
    int sent = static_cast<int>(from_toolkit.size() / 3);
    for (int round = 0; round < 50; ++round) {
        std::string from_client;
        for (size_t i = 0; i + 2 < from_toolkit.size(); i += 3) {
            const auto verb = static_cast<unsigned char>(from_toolkit[i + 1]);
            if (verb >= kWill && verb <= kDont) {
                from_client += rule(verb, static_cast<unsigned char>(from_toolkit[i + 2]));
            }
        }
        if (from_client.empty()) {
            return sent;
        }
        from_toolkit = feed(filter, from_client);
        sent += static_cast<int>(from_toolkit.size() / 3);
    }
    return -1;
}

struct ClientCase {
    const char* name;
    ClientRule rule;
    std::string opening;
    int most; // commands the toolkit may send in all, its offers included
};

class TelnetClients : public ::testing::TestWithParam<ClientCase> {};

TEST_P(TelnetClients, NeverLoop) {
    const int sent = commands_until_silent(GetParam().rule, GetParam().opening);
    EXPECT_GE(sent, 5) << GetParam().name; // the offers at least
    EXPECT_LE(sent, GetParam().most) << GetParam().name;
}

const ClientCase kClients[] = {
    // Acknowledges everything, even what it asked for itself: the classic loop with
    // a server that acknowledges too.
    {"echoes every command back",
     [](unsigned char verb, unsigned char option) {
         static constexpr unsigned char kEchoOf[] = {kDo, kDont, kWill, kWont};
         return cmd(kEchoOf[verb - kWill], option);
     },
     cmd(kDo, kBinary) + cmd(kWill, kBinary) + cmd(kWill, kNaws) + cmd(kDo, kEcho), 6},
    // Refuses what it is offered and offers the opposite.
    {"contrary",
     [](unsigned char verb, unsigned char option) {
         static constexpr unsigned char kContrary[] = {kDont, kDo, kWont, kWill};
         return cmd(kContrary[verb - kWill], option);
     },
     // Only the limit on answers ends this one.
     cmd(kWill, kEcho) + cmd(kDo, kBinary), 16},
    // Refuses everything, and offers options of its own with its first answer.
    {"refuses and offers",
     [](unsigned char verb, unsigned char option) {
         static bool offered = false;
         const unsigned char refusal = verb == kWill || verb == kWont ? kDont : kWont;
         std::string answer = cmd(refusal, option);
         if (!offered) {
             offered = true;
             answer += cmd(kDo, kTimingMark) + cmd(kWill, kLinemode) + cmd(kDo, kEcho);
         }
         return answer;
     },
     "", 9},
    // Flips its answer about ECHO on every command about it.
    {"flaps ECHO",
     [](unsigned char, unsigned char option) {
         static bool on = false;
         on = !on;
         return option == kEcho ? cmd(on ? kDo : kDont, kEcho) : std::string();
     },
     cmd(kDont, kEcho), 5},
};

INSTANTIATE_TEST_SUITE_P(Loops, TelnetClients, ::testing::ValuesIn(kClients));

// The toolkit's own request while an earlier one is still unanswered waits in the
// queue and is made once the answer comes (RFC 1143's opposite-queue bit).
TEST(TelnetQueue, RequestMadeDuringANegotiationFollowsItsAnswer) {
    TelnetFilter filter;
    filter.start();
    std::string out;
    filter.ask_us(kEcho, false, out); // changed its mind before DO ECHO came
    EXPECT_EQ(out, "");
    EXPECT_EQ(feed(filter, cmd(kDo, kEcho)), cmd(kWont, kEcho));
    EXPECT_EQ(filter.us(kEcho), Side::want_no);
    EXPECT_EQ(feed(filter, cmd(kDont, kEcho)), "");
    EXPECT_EQ(filter.us(kEcho), Side::no);

    filter.ask_him(kSga, false, out); // DO SGA still unanswered
    filter.ask_him(kSga, true, out);  // and wanted after all: the queue is emptied
    EXPECT_EQ(out, "");
    EXPECT_EQ(feed(filter, cmd(kWill, kSga)), "");
    EXPECT_EQ(filter.him(kSga), Side::yes);
}

TEST(TelnetTerminal, WindowSizeAndTypeOnceTheClientHasEnabledThem) {
    TelnetFilter filter;
    // Told before it was enabled: not taken.
    const std::string window_80_24("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9);
    feed(filter, window_80_24);
    EXPECT_FALSE(filter.take_news());
    EXPECT_EQ(filter.columns(), 0);

    EXPECT_EQ(feed(filter, cmd(kWill, kNaws) + window_80_24), cmd(kDo, kNaws));
    EXPECT_TRUE(filter.take_news());
    EXPECT_FALSE(filter.take_news());
    EXPECT_EQ(filter.columns(), 80);
    EXPECT_EQ(filter.rows(), 24);
    // A width of 255 comes with its IAC doubled.
    feed(filter, std::string("\xff\xfa\x1f\x00\xff\xff\x00\x32\xff\xf0", 10));
    EXPECT_EQ(filter.columns(), 255);
    EXPECT_EQ(filter.rows(), 50);

    feed(filter, cmd(kWill, kTtype));
    feed(filter, std::string("\xff\xfa\x18\x00XTERM-256color\xff\xf0", 20));
    EXPECT_TRUE(filter.take_news());
    EXPECT_EQ(filter.terminal_type(), "XTERM-256color");
    // One too long to be a terminal's name is dropped whole.
    feed(filter, "\xff\xfa\x18" + std::string(100, 'a') + "\xff\xf0");
    EXPECT_EQ(filter.terminal_type(), "XTERM-256color");
}

// What goes on the stream: 0xFF doubled always; a CR without its LF made CR NUL
// until the client has agreed to BINARY on the toolkit's side.
struct EscapeCase {
    const char* name;
    std::string answer; // the client's answer to the offers
    std::string data;
    std::string wire;
};

class TelnetEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TelnetEscape, IsWhatTheModeAllows) {
    const EscapeCase& test = GetParam();
    TelnetFilter filter;
    filter.start();
    feed(filter, test.answer);
    const auto* bytes = reinterpret_cast<const unsigned char*>(test.data.data());
    EXPECT_EQ(filter.escape(bytes, test.data.size()), test.wire) << test.name;
}

using namespace std::string_literals;
const std::string kAgreed = cmd(kDo, kBinary);
const std::string kRefused = cmd(kDont, kBinary);

const EscapeCase kEscapes[] = {
    {"0xFF doubled in binary", kAgreed, "\x01\xff\r\0\xff"s, "\x01\xff\xff\r\0\xff\xff"s},
    {"0xFF doubled in NVT", kRefused, "a\xff"s, "a\xff\xff"s},
    {"line end in binary", kAgreed, "one\n\rtwo\n\r", "one\n\rtwo\n\r"},
    {"line end refused", kRefused, "one\n\rtwo\n\r", "one\n\r\0two\n\r\0"s},
    {"line end not yet agreed", "", "one\n\rtwo", "one\n\r\0two"s},
    {"CR LF kept", kRefused, "a\r\nb", "a\r\nb"},
    {"CR CR LF", kRefused, "\r\r\n", "\r\0\r\n"s},
    {"CR before 0xFF", kRefused, "\r\xff", "\r\0\xff\xff"s},
    {"8-bit CP437 in NVT", kRefused, "\xb0\xdb\x05", "\xb0\xdb\x05"},
    {"refused after agreeing", kAgreed + cmd(kDont, kBinary), "x\r", "x\r\0"s},
};

INSTANTIATE_TEST_SUITE_P(Modes, TelnetEscape, ::testing::ValuesIn(kEscapes));

} // namespace
