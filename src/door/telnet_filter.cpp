// The telnet command filter's states, the table of options the toolkit takes, the
// Q method's answers, the window size and terminal type a client tells, and the
// output escaping (0xFF, and the bare CR of the plain network terminal).
#include "door/telnet_filter.h"

namespace {

using namespace telnet;

// What the toolkit takes: "we_do" an option on its side when asked (DO), "he_may"
// enable it on the client's side (WILL). Everything else is refused.
struct OptionPolicy {
    unsigned char option;
    bool we_do;
    bool he_may;
};
constexpr OptionPolicy kPolicies[] = {
    {kBinary, true, true}, // 8-bit CP437 both ways
    {kEcho, true, false},  // the toolkit echoes; a client echoing too doubles every key
    {kSga, true, true},    // a character at a time
    {kTtype, false, true}, // written to the log
    {kNaws, false, true},  // written to the log; the screen stays 80 x 25
};

const OptionPolicy* policy_of(unsigned char option) {
    for (const OptionPolicy& policy : kPolicies) {
        if (policy.option == option) {
            return &policy;
        }
    }
    return nullptr;
}

bool we_do(unsigned char option) {
    const OptionPolicy* policy = policy_of(option);
    return policy != nullptr && policy->we_do;
}

bool he_may(unsigned char option) {
    const OptionPolicy* policy = policy_of(option);
    return policy != nullptr && policy->he_may;
}

void command(std::string& out, unsigned char verb, unsigned char option) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

// The Q method keeps a client that follows the rules from looping; one that does
// not (asking again at every refusal, or flipping at every answer) is answered
// this many times for each side of an option, and then no more.
constexpr uint8_t kMostAnswers = 6;

// A subnegotiation longer than any the toolkit reads is dropped.
constexpr size_t kSubnegotiationMax = 64;
constexpr unsigned char kTtypeIs = 0;
constexpr unsigned char kTtypeSend = 1;
constexpr size_t kTerminalTypeMax = 40;

} // namespace

std::string TelnetFilter::start() {
    std::string out;
    ask_us(kEcho, true, out);
    ask_us(kSga, true, out);
    ask_him(kSga, true, out);
    ask_us(kBinary, true, out);
    ask_him(kBinary, true, out);
    return out;
}

bool TelnetFilter::take_news() {
    const bool news = news_;
    news_ = false;
    return news;
}

// A request of the toolkit's own for its side of option (RFC 1143, 7).
void TelnetFilter::ask_us(unsigned char option, bool enable, std::string& out) {
    Option& o = options_[option];
    switch (o.us) {
    case Side::no:
        if (enable) {
            o.us = Side::want_yes;
            command(out, kWill, option);
        }
        break;
    case Side::yes:
        if (!enable) {
            o.us = Side::want_no;
            command(out, kWont, option);
        }
        break;
    case Side::want_no:
        o.us_queued = enable;
        break;
    case Side::want_yes:
        o.us_queued = !enable;
        break;
    }
}

// The same for the client's side.
void TelnetFilter::ask_him(unsigned char option, bool enable, std::string& out) {
    Option& o = options_[option];
    switch (o.him) {
    case Side::no:
        if (enable) {
            o.him = Side::want_yes;
            command(out, kDo, option);
        }
        break;
    case Side::yes:
        if (!enable) {
            o.him = Side::want_no;
            command(out, kDont, option);
        }
        break;
    case Side::want_no:
        o.him_queued = enable;
        break;
    case Side::want_yes:
        o.him_queued = !enable;
        break;
    }
}

// The client's WILL, WONT, DO or DONT for option (RFC 1143, 7): an answer only
// where the state changes on the client's word, never to an answer of its own.
void TelnetFilter::receive(unsigned char verb, unsigned char option, std::string& replies) {
    Option& o = options_[option];
    const bool enable = verb == kWill || verb == kDo;
    const bool his_side = verb == kWill || verb == kWont;
    uint8_t& answers = his_side ? o.him_answers : o.us_answers;
    if (answers >= kMostAnswers) {
        return;
    }
    const size_t replies_before = replies.size();
    Side& side = his_side ? o.him : o.us;
    bool& queued = his_side ? o.him_queued : o.us_queued;
    const unsigned char yes = his_side ? kDo : kWill;
    const unsigned char no = his_side ? kDont : kWont;
    const bool agree = his_side ? he_may(option) : we_do(option);
    bool enabled = false;
    if (enable) {
        switch (side) {
        case Side::no:
            if (agree) {
                side = Side::yes;
                command(replies, yes, option);
                enabled = true;
            } else {
                command(replies, no, option);
            }
            break;
        case Side::yes:
            break;
        case Side::want_no:
            // A refusal answered by an offer: the client is wrong, and wins.
            side = queued ? Side::yes : Side::no;
            enabled = queued;
            queued = false;
            break;
        case Side::want_yes:
            if (queued) {
                side = Side::want_no;
                queued = false;
                command(replies, no, option);
            } else {
                side = Side::yes;
                enabled = true;
            }
            break;
        }
    } else {
        switch (side) {
        case Side::no:
            break;
        case Side::yes:
            side = Side::no;
            command(replies, no, option);
            break;
        case Side::want_no:
            if (queued) {
                side = Side::want_yes;
                queued = false;
                command(replies, yes, option);
            } else {
                side = Side::no;
            }
            break;
        case Side::want_yes:
            side = Side::no;
            queued = false;
            break;
        }
    }
    if (enabled && his_side) {
        him_enabled(option, replies);
    }
    if (replies.size() > replies_before) {
        ++answers;
    }
}

// The client has just agreed to an option of its side.
void TelnetFilter::him_enabled(unsigned char option, std::string& replies) {
    if (option == kTtype) {
        // Asked once for each time it is enabled: a client can only make it ask
        // again by refusing and offering again.
        replies += std::string{static_cast<char>(kIac),   static_cast<char>(kSb),
                               static_cast<char>(kTtype), static_cast<char>(kTtypeSend),
                               static_cast<char>(kIac),   static_cast<char>(kSe)};
    }
}

void TelnetFilter::subnegotiation_ended() {
    const std::string data = subnegotiation_;
    const bool overflow = subnegotiation_overflow_;
    subnegotiation_.clear();
    subnegotiation_overflow_ = false;
    if (overflow || data.empty()) {
        return;
    }
    const auto option = static_cast<unsigned char>(data[0]);
    if (options_[option].him != Side::yes) {
        return; // of an option the client has not enabled
    }
    auto byte = [&data](size_t i) { return static_cast<unsigned char>(data[i]); };
    if (option == kNaws && data.size() == 5) {
        columns_ = byte(1) << 8 | byte(2);
        rows_ = byte(3) << 8 | byte(4);
        news_ = true;
    } else if (option == kTtype && data.size() >= 2 && byte(1) == kTtypeIs) {
        std::string name;
        for (size_t i = 2; i < data.size() && name.size() < kTerminalTypeMax; ++i) {
            if (byte(i) > 32 && byte(i) < 127) {
                name.push_back(data[i]);
            }
        }
        terminal_type_ = name;
        news_ = true;
    }
}

size_t TelnetFilter::filter(unsigned char* bytes, size_t size, std::string& replies) {
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        switch (state_) {
        case State::data:
            if (b == kIac) {
                state_ = State::command;
            } else {
                bytes[kept++] = b;
            }
            break;
        case State::command:
            if (b == kIac) {
                bytes[kept++] = kIac;
                state_ = State::data;
            } else if (b >= kWill && b <= kDont) {
                verb_ = b;
                state_ = State::option;
            } else if (b == kSb) {
                subnegotiation_.clear();
                subnegotiation_overflow_ = false;
                state_ = State::subnegotiation;
            } else {
                state_ = State::data; // NOP, GA, AYT...: nothing for the game
            }
            break;
        case State::option:
            receive(verb_, b, replies);
            state_ = State::data;
            break;
        case State::subnegotiation:
            if (b == kIac) {
                state_ = State::subnegotiation_iac;
            } else if (subnegotiation_.size() < kSubnegotiationMax) {
                subnegotiation_.push_back(static_cast<char>(b));
            } else {
                subnegotiation_overflow_ = true;
            }
            break;
        case State::subnegotiation_iac:
            // IAC SE ends it; IAC IAC is a data byte inside it.
            if (b == kSe) {
                subnegotiation_ended();
                state_ = State::data;
            } else {
                if (b == kIac && subnegotiation_.size() < kSubnegotiationMax) {
                    subnegotiation_.push_back(static_cast<char>(b));
                }
                state_ = State::subnegotiation;
            }
            break;
        }
    }
    return kept;
}

std::string TelnetFilter::escape(const unsigned char* bytes, size_t size) const {
    const bool binary = us(kBinary) == Side::yes;
    std::string out;
    out.reserve(size + size / 16);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<char>(bytes[i]));
        if (bytes[i] == kIac) {
            out.push_back(static_cast<char>(kIac));
        } else if (bytes[i] == '\r' && !binary && (i + 1 == size || bytes[i + 1] != '\n')) {
            out.push_back('\0');
        }
    }
    return out;
}
