// Tags for chat lines and the settling of what was sent against what was shown.
#include "ledger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <tuple>

namespace kelvora::bench {

namespace {

// Letters and signs for filler: no Y or N in either case, no '#' or '.' (the
// tag's own marks) and no back quote (a colour code).
constexpr char kFiller[] = "abcdefghijklmopqrstuvwxz ,!-";
// Leads every line, ahead of the first '#', so the check does not cover it and tag_part leaves it
// out. A shown line that still carries a '~' but no readable tag counts as torn, not as noise.
constexpr char kSacrifice[] = "~~~";
// Caps only the example texts; the counters go on past it.
constexpr int kMostExamples = 6;

// 32-bit FNV-1a with its upper half folded into the lower, so the result fits the four hex digits
// of a tag. The cast matters: a signed char above 0x7F would otherwise flip the upper bits too.
uint32_t check_of(std::string_view body) {
    uint32_t hash = 2166136261u;
    for (const char c : body) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return (hash ^ (hash >> 16)) & 0xFFFF;
}

bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// "session.seq.filler.check" between the two marks.
bool parse_inner(std::string_view inner, Tag* tag) {
    const size_t first = inner.find('.');
    const size_t second = first == std::string_view::npos ? first : inner.find('.', first + 1);
    // Searched from the end, so the check is whatever follows the last dot. An empty filler still
    // passes: "0007.00012.." and the check has its second dot at 10 and its last at 11.
    const size_t last = inner.rfind('.');
    if (second == std::string_view::npos || last <= second) {
        return false;
    }
    const std::string_view session = inner.substr(0, first);
    const std::string_view seq = inner.substr(first + 1, second - first - 1);
    const std::string_view check = inner.substr(last + 1);
    if (!all_digits(session) || !all_digits(seq) || check.size() != 4) {
        return false;
    }
    char expected[8];
    // The same span make_line hashed: session, seq and filler with the dots between them, but not
    // the dot before the check. Change one side and every tag fails.
    std::snprintf(expected, sizeof expected, "%04X", check_of(inner.substr(0, last)));
    if (check != expected) {
        return false;
    }
    tag->session = std::atoi(std::string(session).c_str());
    tag->seq = std::atoi(std::string(seq).c_str());
    return true;
}

// The tag part of a line: from its first mark to its last.
std::string_view tag_part(std::string_view text) {
    // Keeps both marks. With fewer than two marks the result is empty.
    const size_t open = text.find('#');
    const size_t close = text.rfind('#');
    if (open == std::string_view::npos || close <= open) {
        return {};
    }
    return text.substr(open, close - open + 1);
}

void note(LedgerResult& result, const std::string& text) {
    if (static_cast<int>(result.examples.size()) < kMostExamples) {
        result.examples.push_back(text);
    }
}

// A moment of the run, for the report: seconds from its start.
std::string moment(double at) {
    if (at == kNever) {
        return "the end";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", at);
    return text;
}

} // namespace

// Session 7, seq 12 gives "~~~#0007.00012.", the filler, a dot, four hex digits and "#": 21
// characters plus filler_length. The total must stay within the caller's kLongestLine, or its
// screen reader cuts the line short. Equal arguments give an equal line.
std::string make_line(int session, int seq, int filler_length, uint32_t filler_seed) {
    char head[32];
    std::snprintf(head, sizeof head, "%04d.%05d.", session, seq);
    std::string body = head;
    uint32_t state = filler_seed * 2654435761u + 1;
    for (int i = 0; i < filler_length; ++i) {
        state = state * 1103515245u + 12345u;
        // Takes the generator's upper bits, as the low bits of such a sequence repeat after a few
        // steps. The -1 keeps the terminating null out of the filler.
        body += kFiller[(state >> 16) % (sizeof kFiller - 1)];
    }
    char check[8];
    std::snprintf(check, sizeof check, "%04X", check_of(body));
    return std::string(kSacrifice) + "#" + body + "." + check + "#";
}

bool parse_tag(std::string_view text, Tag* tag) {
    // A mark that closed a failed pair is tried again as an opening one, so in
    // "#ab#0007.00012.x.", check, "#" the tag is still found after "ab" fails. The first valid tag
    // wins.
    for (size_t open = text.find('#'); open != std::string_view::npos;
         open = text.find('#', open + 1)) {
        const size_t close = text.find('#', open + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        if (parse_inner(text.substr(open + 1, close - open - 1), tag)) {
            return true;
        }
    }
    return false;
}

// Six characters for sessions up to 9999, the width that session_of_handle demands and that the
// caller cuts from its screen.
std::string handle_of(int session) {
    char handle[16];
    std::snprintf(handle, sizeof handle, "Kv%04d", session);
    return handle;
}

// 0 means "not one of ours", so sessions have to be numbered from 1: "Kv0000" would read as a
// stranger.
int session_of_handle(std::string_view handle) {
    if (handle.size() != 6 || handle.substr(0, 2) != "Kv" || !all_digits(handle.substr(2))) {
        return 0;
    }
    return std::atoi(std::string(handle.substr(2)).c_str());
}

void Ledger::typed(int session, int seq, const std::string& text, double at) {
    typed_[{session, seq}] = Typed{text, at};
}

void Ledger::sent(int session, const std::string& text, double at) {
    Tag tag;
    // A readable tag of another session is mangled too. The raw text is kept so that settle can
    // recognise it on other screens.
    if (!parse_tag(text, &tag) || tag.session != session) {
        mangled_[session].push_back(text);
        return;
    }
    sent_[{tag.session, tag.seq}] = Sent{text, at};
}

// Only recorded here: a receiver's screen may be read before the sender's own, so nothing can be
// judged until settle.
void Ledger::shown(int receiver, std::string_view handle, const std::string& text, double at) {
    shown_.push_back(Shown{receiver, session_of_handle(handle), text, at});
}

void Ledger::stay(int session, double entered, double left) {
    stays_[session] = Stay{entered, left};
}

// Sorts each shown line into known mangled, noise, torn, doubled or whole, then counts typed lines
// that never went out, then checks every sent line against the stays. It relies on shown_ keeping
// the order of arrival, which decides what is doubled or reordered.
LedgerResult Ledger::settle(double window, double last_send) const {
    LedgerResult result;
    result.typed = static_cast<long>(typed_.size());
    result.sent = static_cast<long>(sent_.size());
    for (const auto& [sender, texts] : mangled_) {
        result.mangled += static_cast<long>(texts.size());
    }

    // Each (receiver, sender, seq) shown whole, and the last seq per pair.
    std::set<std::tuple<int, int, int>> seen;
    // A set, because several screens may show the same line and it counts once.
    std::set<std::pair<int, int>> unconfirmed;
    std::map<std::pair<int, int>, int> last_seq;
    for (const Shown& shown : shown_) {
        Tag tag;
        if (!parse_tag(shown.text, &tag)) {
            const auto mangled = mangled_.find(shown.handle_session);
            bool known = false;
            if (mangled != mangled_.end()) {
                for (const std::string& text : mangled->second) {
                    known = known || text == shown.text;
                }
            }
            // Shown just as it was sent, so the chat did not tear it; it is already in
            // result.mangled.
            if (known) {
                continue;
            }
            if (shown.text.find_first_of("#~") == std::string::npos) {
                ++result.noise;
                continue;
            }
            ++result.torn;
            note(result, "torn at " + handle_of(shown.receiver) + ": \"" + shown.text + "\"");
            continue;
        }
        const std::pair<int, int> line = {tag.session, tag.seq};
        const auto sent = sent_.find(line);
        // Under a handle not ours (the caller's own name, taken when a prompt took
        // the typed handle) the tag alone tells the sender.
        bool whole = shown.handle_session == 0 || tag.session == shown.handle_session;
        if (whole && sent != sent_.end()) {
            // With the sender's own echo at hand the whole text must match; without it, only the
            // tag part can be held against what was typed.
            whole = sent->second.text == shown.text;
        } else if (whole) {
            const auto typed = typed_.find(line);
            whole = typed != typed_.end() && tag_part(typed->second.text) == tag_part(shown.text);
            if (whole) {
                unconfirmed.insert(line);
            }
        }
        if (!whole) {
            ++result.torn;
            note(result, "torn at " + handle_of(shown.receiver) + ": \"" + shown.text + "\"");
            continue;
        }
        if (!seen.insert({shown.receiver, tag.session, tag.seq}).second) {
            ++result.doubled;
            note(result, "doubled at " + handle_of(shown.receiver) + ": \"" + shown.text + "\"");
            continue;
        }
        result.first_shown.emplace_back(shown.receiver, shown.at);
        if (sent != sent_.end()) {
            // From the sender's screen to the receiver's: sent at 12.50 and shown at 12.62 gives
            // 120 ms.
            result.latencies_ms.push_back((shown.at - sent->second.at) * 1000.0);
        }
        auto [last, first_of_pair] = last_seq.try_emplace({shown.receiver, tag.session}, tag.seq);
        if (!first_of_pair) {
            // The highest seq stays the mark, so 3, 5, 4, 6 counts one reordering, at 4. The late
            // line still counts as delivered.
            if (tag.seq < last->second) {
                ++result.reordered;
                note(result, "reordered at " + handle_of(shown.receiver) + ": \"" + shown.text +
                                 "\" after line " + std::to_string(last->second));
            } else {
                last->second = tag.seq;
            }
        }
    }
    result.unconfirmed = static_cast<long>(unconfirmed.size());
    long never_sent = 0;
    for (const auto& [line, typed] : typed_) {
        if (sent_.count(line) == 0 && unconfirmed.count(line) == 0) {
            ++never_sent;
        }
    }
    // A mangled line was typed and sent, under a tag no longer readable.
    result.eaten = std::max(0L, never_sent - result.mangled);

    for (const auto& [line, sent] : sent_) {
        result.sent_at.push_back(sent.at);
    }
    long owed_and_shown = 0;
    for (const auto& [line, sent] : sent_) {
        // Not owed to anyone, but if shown it still adds to result.extra.
        if (sent.at > last_send) {
            continue;
        }
        // A line sent under a tag that was never typed (none of ours) goes by its
        // sending alone.
        const auto typed = typed_.find(line);
        const double typed_at = typed != typed_.end() ? typed->second.at : sent.at;
        for (const auto& [receiver, stay] : stays_) {
            // Owed only to those in before the typing and still there a full window after the
            // sending. With a window of 2 s, typed at 10.0 and sent at 10.4, a stay from 9.0 to
            // 12.5 owes it, one that ends at 12.0 does not. The sender is not excepted.
            if (stay.entered > typed_at || stay.left < sent.at + window) {
                continue;
            }
            ++result.owed;
            // No time is compared, so a line shown after its window is delivered, not lost.
            if (seen.count({receiver, line.first, line.second}) != 0) {
                ++owed_and_shown;
            } else {
                ++result.lost;
                note(result, "lost at " + handle_of(receiver) + " (in the arena from " +
                                 moment(stay.entered) + " to " + moment(stay.left) + "): \"" +
                                 sent.text + "\" typed at " + moment(typed_at) + ", sent at " +
                                 moment(sent.at));
            }
        }
    }
    result.delivered = owed_and_shown;
    // Whole lines shown without being owed: to callers who came or went too near the sending,
    // after last_send, or unconfirmed.
    result.extra = static_cast<long>(seen.size()) - owed_and_shown;
    return result;
}

DepartureResult settle_departures(const std::vector<Visitor>& visitors, double window) {
    DepartureResult result;
    for (const Visitor& gone : visitors) {
        if (!gone.exited) {
            continue;
        }
        for (const Visitor& other : visitors) {
            // The witness must be in before the leaver began to go and stay a window past its
            // process's end. Identity goes by address, so the visitor never witnesses its own
            // departure.
            if (&other == &gone || other.entered > gone.left || other.left < gone.ended + window) {
                continue;
            }
            ++result.owed;
            // The name is the leaver's alone, so when it was shown tells nothing
            // more: a caller the toolkit ended is seen to go only once its
            // departure is out, and may be shown it before the benchmark reaps it.
            const bool shown =
                std::any_of(other.departures.begin(), other.departures.end(),
                            [&gone](const auto& seen) { return seen.first == gone.name; });
            if (shown) {
                ++result.shown;
            } else if (static_cast<int>(result.examples.size()) < kMostExamples) {
                result.examples.push_back("departure of " + gone.name + " (left at " +
                                          moment(gone.left) + ", ended at " + moment(gone.ended) +
                                          ") never shown to a caller in the arena from " +
                                          moment(other.entered) + " to " + moment(other.left));
            }
        }
    }
    return result;
}

} // namespace kelvora::bench
