// The chat lines of a load run and what became of them. Every line a scripted
// caller types carries a tag (its session, its number and a check); the ledger
// holds what each sender's screen showed it sent and what each receiver showed,
// and settles them into lost, doubled, torn and reordered lines and delays.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::bench {

constexpr double kNever = std::numeric_limits<double>::infinity();

struct Tag {
    int session = 0;
    int seq = 0;
};

// The text a caller types for its seq'th line: a few sacrificial characters a
// prompt may take instead of the line's first key, then the tag with filler of
// filler_length characters. No Y or N anywhere (a yes/no question waiting for
// its answer would stop at one) and no colour-code character.
std::string make_line(int session, int seq, int filler_length, uint32_t filler_seed);

// The tag inside text; false when there is none or its check fails.
bool parse_tag(std::string_view text, Tag* tag);

// The handle a scripted caller takes in the arena, and the session it names (0
// for a handle that is not one of ours).
std::string handle_of(int session);
int session_of_handle(std::string_view handle);

struct LedgerResult {
    long typed = 0;
    long sent = 0;                    // confirmed by the sender's own screen
    long eaten = 0;                   // typed, but taken by a prompt before it could be sent
    long mangled = 0;                 // sent with its tag spoiled by keys a prompt took
    long unconfirmed = 0;             // shown somewhere, its sender gone before its screen said so
    long owed = 0;                    // (line, receiver) pairs a receiver had to show
    long delivered = 0;               // of those, shown
    long lost = 0;                    // of those, never shown
    long doubled = 0;                 // shown more than once at one receiver
    long torn = 0;                    // shown with a text that no sender sent
    long reordered = 0;               // shown before an earlier line of the same sender
    long extra = 0;                   // shown whole but not owed (came while arriving or leaving)
    long noise = 0;                   // untagged lines from our handles (keys a prompt left over)
    std::vector<double> latencies_ms; // sender's screen to receiver's screen
    std::vector<std::pair<int, double>> first_shown; // (receiver, when) of each line shown whole
    std::vector<double> sent_at;                     // when each sender's screen showed its line
    std::vector<std::string> examples;               // a few of the faults, for the report
};

// One session as the departures see it. A session that ran its exit path
// announced its departure to every node; each session has an account, and so a
// name, of its own in a run.
struct Visitor {
    std::string name;        // the warrior's plain name
    bool exited = false;     // ran its exit path, announcing its departure
    double entered = kNever; // its arena's first pass
    double left = kNever;    // began to leave: /E, a signal, a hang-up, or the
                             // toolkit's own end of the session on its screen
    double ended = kNever;   // its process was reaped
    std::vector<std::pair<std::string, double>> departures; // (name, when) shown
};

struct DepartureResult {
    long owed = 0; // (departure, receiver) pairs
    long shown = 0;
    std::vector<std::string> examples; // a few never shown, for the report
};

// A receiver is owed a departure when it was in the arena before the leaver
// began to leave and stayed until window after the leaver's process ended.
DepartureResult settle_departures(const std::vector<Visitor>& visitors, double window);

class Ledger {
  public:
    void typed(int session, int seq, const std::string& text, double at);
    // The sender's screen showed it took text as a chat line.
    void sent(int session, const std::string& text, double at);
    // Receiver's screen showed text as a chat line under handle.
    void shown(int receiver, std::string_view handle, const std::string& text, double at);
    // The session was in the arena from entered until left (kNever: to the end).
    void stay(int session, double entered, double left);

    // A receiver is owed a line when it had entered before the line was typed and
    // stayed until window after its sender's screen showed it sent. A sender's
    // screen shows the line sent only once its broadcast is over, and a broadcast
    // that waited on a held node file can take 50 ms or more longer: a
    // receiver arriving meanwhile may be passed over before its arena marker is
    // there. Lines sent after last_send are not judged.
    LedgerResult settle(double window, double last_send) const;

  private:
    struct Typed {
        std::string text;
        double at = 0;
    };
    struct Sent {
        std::string text;
        double at = 0;
    };
    struct Shown {
        int receiver = 0;
        int handle_session = 0;
        std::string text;
        double at = 0;
    };
    struct Stay {
        double entered = kNever;
        double left = kNever;
    };
    std::map<std::pair<int, int>, Typed> typed_;
    std::map<std::pair<int, int>, Sent> sent_;
    std::map<int, std::vector<std::string>> mangled_; // by sender
    std::vector<Shown> shown_;
    std::map<int, Stay> stays_;
};

} // namespace kelvora::bench
