// One scripted caller of a load run: a real kelvora process on a pseudo-terminal,
// driven the way a patient caller drives it. It answers whatever asks for a key
// (pauses, announcement windows, the quick heal question, the death scene), walks
// from the realm menu into the arena under its own handle, types the chat lines it
// is given, reads what its screen shows into the ledger, and leaves or is cut off.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ledger.h"

namespace kelvora::bench {

enum class Phase {
    starting, // from start-up to the realm menu, then into the arena
    entering, // the handle typed, the arena not yet drawn
    arena,
    menu,    // sits at the realm menu, answering what comes
    leaving, // /E typed; Q at the realm menu
    gone,    // cut off or quit: waiting for the process to end
    ended,
};

enum class Ending { none, quit, sigterm, sighup, hang_up, sigkill };

const char* ending_name(Ending ending);

// Where a caller's way in went, from its start to the arena's first pass (or to
// the realm menu, for a caller that sits there).
struct WayIn {
    double started = kNever;   // the program started
    double test_at = kNever;   // the terminal test's ENQ came
    double tested_at = kNever; // the first screen after the test's wait
    double menu_at = kNever;   // the realm menu first drawn
    double arena_at = kNever;  // the arena's first pass
    long long cpu_ns = -1;     // the program's time on a processor until then
    long long waiting_ns = -1; // its time runnable but waiting for a processor
    int windows = 0;           // announcement windows answered on the way
    int pauses = 0;            // every key asked for on the way, windows included
    int retries = 0;           // menu keys typed again
};

struct CallerSetup {
    std::string program;  // the door's kelvora
    std::string lord_dir; // ends in '/'
    int node = 0;
    int session = 0;
    int account = 0;
    double started_at = 0;      // when the run started it, in seconds of the run
    unsigned seed = 1;          // KELVORA_SEED
    bool probe = false;         // times the arena's passes instead of chatting
    bool band_only = false;     // goes as far as the realm menu and quits
    bool stays_at_menu = false; // sits at the realm menu instead of entering the arena
};

class Caller {
  public:
    explicit Caller(const CallerSetup& setup);
    ~Caller();
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    const CallerSetup& setup() const { return setup_; }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int fd() const { return master_; }
    // The program's side of the terminal is closed: nothing more will come.
    bool output_closed() const { return output_closed_; }
    Phase phase() const { return phase_; }
    Ending ending() const { return ending_; }
    double entered_at() const { return entered_at_; }
    // Since when it could be told of others' departures: in the arena, or seated
    // at the realm menu.
    double present_at() const { return std::min(entered_at_, seated_at_); }
    double left_at() const { return left_at_; }
    double ended_at() const { return ended_at_; }
    // The toolkit's own end of the session (inactivity, time limit) as its
    // screen told it, or empty.
    const std::string& end_notice() const { return end_notice_; }
    int exit_status() const { return exit_status_; }
    // When the last menu key (the quit, for a caller who left) was typed.
    double last_key_at() const { return key_typed_; }

    // Reads what the program wrote and acts on it; now is seconds since the run began.
    void read_and_act(double now, Ledger& ledger);
    // Retries of keys that a menu dropped, and the probe's next key.
    void tick(double now);

    // Types line as chat; false when the caller is not ready for one (not in the
    // arena, or an earlier line not yet taken).
    bool say(const std::string& line, double now);
    bool line_in_flight() const { return in_flight_; }

    // /E, then Q at the realm menu (only Q for a caller seated there); false when
    // the caller is in neither place.
    bool leave(double now);
    // Called just before each Q of a caller who leaves.
    void set_before_quit(std::function<void()> before_quit) {
        before_quit_ = std::move(before_quit);
    }
    // Ends the caller the given way (not quit).
    void cut_off(Ending how, double now);
    // Notes the process's end when it has ended; true once it has.
    bool reap(double now);
    // Notes the end that a wait for any child reported, with its wait status.
    void ended(int status, double now);

    // The probe's pass lengths, in seconds, and the time of each.
    struct Pass {
        double at;
        double length;
    };
    const std::vector<Pass>& passes() const { return passes_; }

    // Tallies of what was answered.
    int pauses() const { return pauses_; }
    int quick_heals() const { return quick_heals_; }
    int deaths() const { return deaths_; }
    int menu_retries() const { return menu_retries_; }
    // Announcement windows answered, in all.
    int windows() const { return windows_; }
    const WayIn& way_in() const { return way_in_; }
    // Error messages the program showed ("ERROR OPENING ..." and the like).
    int errors() const { return errors_; }
    // Departures other callers' screens announced: (plain name, when).
    const std::vector<std::pair<std::string, double>>& departures() const { return departures_; }
    // The screen's last bytes, for a report on a caller that went astray.
    std::string last_words() const;

  private:
    void type(const std::string& keys);
    void press(const char* key, double now);
    bool menu_waiting(double now) const;
    bool key_lost(double now, const char* awaited) const;
    void answer_prompts(double now);
    void walk(double now);
    void read_sent(double now, Ledger& ledger);
    void read_shown(double now, Ledger& ledger);
    void read_departures(double now);
    void read_probe(double now);
    void read_end_notice(double now);
    void read_way_in(double now);
    void end_way_in(double now);
    void trim();

    CallerSetup setup_;
    pid_t pid_ = -1;
    int master_ = -1;
    bool output_closed_ = false;
    Phase phase_ = Phase::starting;
    Ending ending_ = Ending::none;
    int exit_status_ = -1;
    double entered_at_ = kNever;
    double seated_at_ = kNever;
    double left_at_ = kNever;
    double ended_at_ = kNever;

    std::string out_;                      // what the program wrote, from trimmed_ on
    size_t prompt_scan_ = 0;               // offsets into out_
    size_t last_prompt_ = 0;               // just past the last prompt answered
    size_t key_sent_at_ = 0;               // out_'s size when H, Q or /E was typed
    size_t exit_typed_at_ = 0;             // out_'s size when /E was first typed
    size_t arena_end_ = std::string::npos; // the arena's echo of that /E
    size_t handle_from_ = 0;               // out_'s size when the handle was typed
    size_t arena_from_ = 0;                // the arena's first pass
    size_t sent_scan_ = 0;
    size_t shown_scan_ = 0;
    size_t departure_scan_ = 0;
    size_t probe_scan_ = 0;
    size_t menu_scan_ = 0;
    size_t end_scan_ = 0;
    size_t window_scan_ = 0;
    size_t test_from_ = std::string::npos; // just past the terminal test's ENQ
    size_t last_menu_ = std::string::npos; // where the realm menu was last drawn
    bool key_pending_ = false;
    double key_typed_ = 0;
    double last_output_ = 0;
    double last_prompt_time_ = -1;
    bool left_arena_ = false;
    bool in_flight_ = false;
    double line_typed_ = 0;
    double probe_typed_ = -1;
    double probe_seen_ = -1;
    bool probe_chain_ = false; // the last probe key was typed right after a pass
    int pauses_ = 0;
    int quick_heals_ = 0;
    int deaths_ = 0;
    int menu_retries_ = 0;
    int errors_ = 0;
    int windows_ = 0;
    WayIn way_in_;
    std::vector<Pass> passes_;
    std::function<void()> before_quit_;
    std::vector<std::pair<std::string, double>> departures_;
    std::string end_notice_;
};

} // namespace kelvora::bench
