// The load run's loop: every caller's terminal polled at once, callers started,
// walked in, made to chat, cut off and replaced on the run's schedule, and the
// figures gathered from the ledger, /proc and the realm's files.
#include "run.h"

#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "caller.h"
#include "ledger.h"
#include "process_figures.h"
#include "realm.h"

namespace kelvora::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Limits the callers starting or entering at one time; schedule holds back the next one while this
// many are on their way in.
constexpr int kStartingAtOnce = 16;
constexpr int kLeavingAtOnce = 16;
// The longest an exit may take after it was asked for. leave_all also waits this long after its
// SIGTERMs before it kills.
constexpr double kExitGraceSeconds = 15;
// Also the stretch at the end of the chatting spell in which nobody is cut off any more, so that
// each check falls while the others still chat.
constexpr double kStaleCheckSeconds = 10;
constexpr double kBandSeconds = 60;
// Reaping and the callers' own timers run at most this often, though step comes round more quickly
// than that.
constexpr double kTickSeconds = 0.02;
constexpr double kClockTickSeconds = 0.054925; // the program's 18.2 Hz clock
constexpr double kLateAfterTickMs = 20;
// Gaps between two starts are drawn evenly from this range, about 0.185 s on average.
constexpr double kStartSpacingLow = 0.02;
constexpr double kStartSpacingHigh = 0.35;
constexpr double kTargetDelayRatio = 1.1;
constexpr double kTargetIdleCpuPercent = 0.15;
constexpr long kTargetResidentKib = 4096;

// Reckons with the longest gap for each caller and half a second more: 100 callers get 30 + 0.85 *
// 100 = 115 s.
double start_bound(int callers) {
    return 30 + (kStartSpacingHigh + 0.5) * callers;
}

// 100 callers get 30 + 0.4 * 100 = 70 s.
double leave_bound(int callers) {
    return 30 + 0.4 * callers;
}

// The most newcomers a run can bring: one for every caller cut off or sent away.
int newcomers_bound(const RunOptions& options) {
    // Twice the average number of events, and ten more: a chat of 300 s with a fault every 10 s
    // gives 300 / 10 * 2 + 10 = 70. Gaps between departures are at least half the average, so
    // doubling covers them. Gaps between faults have no lower limit, and arrive stops by itself
    // should the spare accounts run out.
    int bound = 0;
    if (options.faults) {
        bound += static_cast<int>(options.chat_seconds / options.fault_every_seconds * 2) + 10;
    }
    if (options.churn_every_seconds > 0) {
        bound += static_cast<int>(options.chat_seconds / options.churn_every_seconds * 2) + 10;
    }
    return bound;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// NAN for an empty list, so that a missing measurement does not pass for a mean of zero.
double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return values.empty() ? NAN : sum / static_cast<double>(values.size());
}

// A figure, or "n/a" when there was nothing to measure.
std::string figure(const char* format, double value) {
    // NAN carries through divisions, so a ratio made from a missing figure comes out as "n/a" too.
    if (std::isnan(value)) {
        return "n/a";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const char* met(bool ok) {
    return ok ? "met" : "NOT met";
}

// What a session that ended through the exit path left behind.
struct ExitCheck {
    // Borrowed from Run's callers_, which keeps ended callers until the run is destroyed.
    Caller* caller = nullptr;
    bool in_time = false;
    bool presence_gone = false;
    bool inchat_gone = false;
    bool info_written = false;
    int on_now = -1; // the mark is still there when the record was not written back
    int on_now_expected = 1;
    // Both a record that could not be read (-1) and one that still holds the mark (7) count as not
    // written back.
    bool record_written() const { return on_now >= 0 && on_now != LoadRealm::kUnwrittenMark; }
    bool ok() const {
        return in_time && presence_gone && inchat_gone && info_written && record_written() &&
               on_now == on_now_expected;
    }
};

// A killed session's node, looked at again a while after the kill.
struct StaleCheck {
    Caller* caller = nullptr;
    double due = 0;
    // -1 when the node had no CHAT file at the kill.
    long chat_bytes_at_kill = -1;
    bool done = false;
    bool presence_left = false;
    bool inchat_left = false;
    long chat_bytes_later = -1;
};

// Drives the whole run on one thread. go takes the run through its spells by setting flags and
// calling step over and over; step reads the terminals, reaps the dead and lets schedule act on
// the flags. Callers are held by unique_ptr and stay in callers_ after they end, so the plain
// Caller pointers in the maps, the checks and epoll's event data stay valid as the vector grows.
// The snapshots taken between spells are turned into figures by report at the end.
class Run {
  public:
    explicit Run(const RunOptions& options) : o_(options), rng_(options.seed) {}
    // realm_ is destroyed after this body, so the realm's directory goes once the programs working
    // in it are gone.
    ~Run() {
        callers_.clear(); // each caller still running is killed and reaped
        close(epoll_fd_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    RunVerdict go();

  private:
    // Seconds since the run was constructed. All times of the run, the ledger's and the callers'
    // included, are on this scale, so they can be compared directly.
    double now() const { return std::chrono::duration<double>(Clock::now() - t0_).count(); }
    // How long after the program's last clock tick a moment of the run lies.
    double after_tick_ms(double at) const {
        // Goes back to the steady clock's own scale, on which the ticks are taken to fall at whole
        // multiples of the period. At 100.03 s the last tick was number 1821, at 100.018425 s, so
        // the result is about 11.6 ms.
        const double monotonic = std::chrono::duration<double>(t0_.time_since_epoch()).count() + at;
        return std::fmod(monotonic, kClockTickSeconds) * 1000;
    }
    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng_);
    }
    bool make_band();
    Caller* start_caller(int node, int account, bool stays_at_menu);
    void step(int timeout_ms);
    void watch(Caller* caller);
    void unwatch(Caller* caller);
    void schedule(double t);
    void on_ended(Caller& caller, double t);
    void cut_off_someone(double t);
    void send_someone_away(double t);
    bool next_stays_at_menu() const;
    long long board_cpu_ns() const;
    void arrive();
    void pump_until(double until);
    void leave_all();
    int count(Phase phase) const;
    bool node_free(int node) const;
    std::map<Caller*, long long> cpu_snapshot() const;
    std::map<Caller*, std::pair<int, int>> menu_snapshot() const;
    RunVerdict report();
    void report_way_in() const;
    void report_board() const;

    RunOptions o_;
    std::mt19937 rng_;
    Clock::time_point t0_ = Clock::now();
    LoadRealm realm_;
    Ledger ledger_;
    std::vector<std::unique_ptr<Caller>> callers_;
    // Callers started and not yet reaped. An entry goes at the reaping, because the system may
    // give the same pid to a later child.
    std::map<pid_t, Caller*> by_pid_;
    int epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    // The callers now registered with epoll, so that unwatch may be called more than once for the
    // same one.
    std::set<Caller*> watched_;
    std::vector<double> rounds_ms_; // the time this process took over each round
    long long self_cpu_start_ = 0, self_cpu_end_ = 0;
    // Session 0 is the visit that makes the band.
    int next_session_ = 1;
    // Counts up and is not wound back, so each caller of the run gets an account of its own. The
    // last account, accounts_ - 1, is kept for the band's visit.
    int next_account_ = 0;
    int accounts_ = 0;
    std::vector<int> pending_nodes_; // initial callers not yet started
    // Below any time of the run, which lets the first step do its reaping and ticking at once.
    double last_tick_ = -1;
    double next_start_ = 0;

    bool chatting_ = false;
    std::map<Caller*, double> next_say_;
    // The number of the last line each caller typed; the first line is number 1.
    std::map<Caller*, int> seq_;
    bool faulting_ = false;
    double next_fault_ = 0;
    bool churning_ = false;
    double next_churn_ = 0;
    int sent_away_ = 0;
    // Moments at which a newcomer is to replace somebody cut off or sent away, in no particular
    // order.
    std::vector<double> arrivals_due_;
    std::map<int, bool> stale_pending_; // node -> a killed caller's check is due

    std::vector<ExitCheck> exits_;
    std::vector<StaleCheck> stale_;
    int arrivals_ = 0;
    int never_inside_ = 0;

    // When the way in was over, whether all callers made it or the deadline passed.
    double started_all_ = NAN;
    double idle_start_ = 0, idle_end_ = 0, chat_start_ = 0, chat_end_ = 0;
    // Processor time per arena caller, in nanoseconds. The idle spell's end is also the chatting
    // spell's start, so three snapshots serve two spells.
    std::map<Caller*, long long> cpu_idle_start_, cpu_idle_end_, cpu_chat_end_;
    double tick_loop_percent_ = NAN; // the floor, over the idle spell
    long long board_idle_start_ = 0, board_idle_end_ = 0, board_chat_start_ = 0,
              board_chat_end_ = 0;
    // Callers seated at the realm menu: what they had answered at the chatting
    // spell's start and end.
    std::map<Caller*, std::pair<int, int>> menu_start_, menu_end_; // (windows, keys)
    std::vector<long> resident_kib_, peak_kib_;
    const Caller* most_resident_ = nullptr;
    // Set when leave_all had to end callers itself; the exit target is then missed whatever the
    // checks say.
    bool timed_out_ = false;
};

// Seats the warrior first and then starts the program, as the host game does. The result is null
// only when the seating failed. A caller whose program did not start is kept in callers_ and
// returned, but is neither watched nor entered in by_pid_.
Caller* Run::start_caller(int node, int account, bool stays_at_menu) {
    if (!realm_.seat(node, account)) {
        std::fprintf(stderr, "cannot seat a caller on node %d\n", node);
        return nullptr;
    }
    CallerSetup setup;
    setup.program = realm_.program();
    setup.lord_dir = realm_.lord_dir();
    setup.node = node;
    setup.session = next_session_++;
    setup.account = account;
    // Gives 1 to 1000000000, so no caller gets seed 0. The draw comes from the run's own generator
    // and so follows from the run's seed.
    setup.seed = static_cast<unsigned>(rng_() % 1000000000u) + 1;
    setup.started_at = now();
    setup.probe = setup.session == 1; // the first caller, on node 1, times the passes
    // The probe goes to the arena even when a menu seat was asked for, since the arena's passes
    // are what it times.
    setup.stays_at_menu = stays_at_menu && !setup.probe;
    callers_.push_back(std::make_unique<Caller>(setup));
    Caller* caller = callers_.back().get();
    if (!caller->started()) {
        std::fprintf(stderr, "cannot start a caller on node %d\n", node);
        return caller;
    }
    by_pid_[caller->pid()] = caller;
    watch(caller);
    // The mark has to be on disk before the quit key is typed. seat left on_now at 1, which is
    // also what a good exit leaves, so without the mark an exit that wrote nothing would look like
    // one that did.
    caller->set_before_quit([this, account] { realm_.mark_unwritten(account); });
    return caller;
}

// Runs one visit from start to end before the load begins, so that the non-player warriors' file
// exists when the callers arrive. This caller is in neither callers_ nor the epoll set, so the
// visit has a small loop of its own in place of step.
bool Run::make_band() {
    // Its own account on node 1, so no caller of the run is its returning self.
    const int account = accounts_ - 1;
    if (!realm_.seat(1, account)) {
        return false;
    }
    CallerSetup setup;
    setup.program = realm_.program();
    setup.lord_dir = realm_.lord_dir();
    setup.node = 1;
    setup.session = 0;
    setup.account = account;
    setup.seed = 1;
    setup.band_only = true;
    Caller band(setup);
    const double until = now() + kBandSeconds;
    pollfd ready = {band.fd(), POLLIN, 0};
    while (now() < until && !band.reap(now())) {
        // Only paces the loop: after 20 ms at the latest the terminal is read and the timers run,
        // whatever poll returned.
        poll(&ready, 1, 20);
        band.read_and_act(now(), ledger_);
        band.tick(now());
    }
    // A visit that outlasted kBandSeconds is not in the ended phase and fails here, as does one
    // that exited with an error or left no NPC.DAT.
    return band.phase() == Phase::ended && band.exit_status() == 0 && realm_.npcs_made();
}

int Run::count(Phase phase) const {
    int n = 0;
    for (const auto& caller : callers_) {
        n += caller->phase() == phase ? 1 : 0;
    }
    return n;
}

// A killed caller's node stays taken until its stale check is done. A newcomer there would bring
// files of its own, and the check could not tell them from those left behind.
bool Run::node_free(int node) const {
    const auto stale = stale_pending_.find(node);
    if (stale != stale_pending_.end() && stale->second) {
        return false;
    }
    for (const auto& caller : callers_) {
        // Ended callers remain in callers_, so it is the phase that tells whether the node is
        // still in use.
        if (caller->setup().node == node && caller->phase() != Phase::ended) {
            return false;
        }
    }
    return true;
}

// Called from step right after the reaping and before schedule runs, so the files are looked at
// before a newcomer can be seated on the node. A killed session has no exit to judge and gets a
// later look instead; all the others are checked at once.
void Run::on_ended(Caller& caller, double t) {
    const int node = caller.setup().node;
    if (caller.ending() == Ending::sigkill) {
        StaleCheck check;
        check.caller = &caller;
        check.due = t + kStaleCheckSeconds;
        // The starting point for telling whether others went on writing chat lines to the dead
        // node.
        check.chat_bytes_at_kill = realm_.size_of("CHAT", node);
        stale_.push_back(check);
        stale_pending_[node] = true;
        return;
    }
    ExitCheck check;
    check.caller = &caller;
    // From the quit itself (a caller at the menu may answer windows for a while
    // first), or from the signal or hang-up.
    const double asked = caller.ending() == Ending::quit ? caller.last_key_at() : caller.left_at();
    // With no quit, signal or hang-up on record there is nothing to measure from, and the exit
    // counts as in time. Otherwise a caller asked at 100 s may end up to 115 s.
    check.in_time = asked == kNever || t - asked <= kExitGraceSeconds;
    check.presence_gone = !realm_.exists("ZUL_IGMS", node);
    check.inchat_gone = !realm_.exists("INCHAT", node);
    check.info_written = realm_.info_rewritten(node);
    // An unreadable record becomes -1, which record_written rejects.
    check.on_now = realm_.on_now(caller.setup().account).value_or(-1);
    // A caller whose line dropped is off line; one the sysop ended, or who quit,
    // goes back to LORD, which keeps its own mark.
    const bool dropped = caller.ending() == Ending::sighup || caller.ending() == Ending::hang_up;
    check.on_now_expected = dropped ? 0 : 1;
    exits_.push_back(check);
}

// Picks one caller and one way at random, each with equal chance. Callers still on their way in
// can be hit as well as those in the arena. Callers at the realm menu are left alone, and so is
// the probe, whose passes are needed for the whole spell.
void Run::cut_off_someone(double t) {
    std::vector<Caller*> candidates;
    for (const auto& caller : callers_) {
        const Phase phase = caller->phase();
        if (!caller->setup().probe &&
            (phase == Phase::starting || phase == Phase::entering || phase == Phase::arena)) {
            candidates.push_back(caller.get());
        }
    }
    if (candidates.empty()) {
        return;
    }
    static const Ending kWays[] = {Ending::sigkill, Ending::sighup, Ending::hang_up,
                                   Ending::sigterm};
    Caller* victim = candidates[rng_() % candidates.size()];
    const Ending way = kWays[rng_() % 4];
    if (way == Ending::hang_up) {
        unwatch(victim); // its terminal is about to be closed
    }
    // A killed session writes nothing back, so the mark would tell nothing there. For the other
    // ways it must be on disk before the cut, or it could land on top of the record the exit has
    // just written.
    if (way != Ending::sigkill) {
        realm_.mark_unwritten(victim->setup().account);
    }
    victim->cut_off(way, t);
    // The newcomer comes 1 to 4 s later and takes any free node, not necessarily this one.
    arrivals_due_.push_back(t + uniform(1, 4));
}

// A caller who has had enough: it leaves as callers do, and a newcomer takes
// its place a moment later.
void Run::send_someone_away(double t) {
    // The menu's callers may be picked here too, unlike in cut_off_someone.
    std::vector<Caller*> candidates;
    for (const auto& caller : callers_) {
        const Phase phase = caller->phase();
        if (!caller->setup().probe && (phase == Phase::arena || phase == Phase::menu)) {
            candidates.push_back(caller.get());
        }
    }
    if (candidates.empty()) {
        return;
    }
    // leave can refuse. Nobody is then counted and no newcomer is due, and the next try comes with
    // the next churn time.
    if (candidates[rng_() % candidates.size()]->leave(t)) {
        ++sent_away_;
        arrivals_due_.push_back(t + uniform(0, o_.churn_every_seconds));
    }
}

// Whether the next caller to start sits at the realm menu, keeping the board's
// share of callers there.
bool Run::next_stays_at_menu() const {
    // Without a menu share all callers go to the arena.
    if (o_.menu_callers <= 0) {
        return false;
    }
    int at_menu = 0, elsewhere = 0;
    for (const auto& caller : callers_) {
        const Phase phase = caller->phase();
        // Those on their way out no longer count, so a newcomer fills the share that has just lost
        // somebody.
        if (phase == Phase::leaving || phase == Phase::gone || phase == Phase::ended) {
            continue;
        }
        (caller->setup().stays_at_menu ? at_menu : elsewhere) += 1;
    }
    // With 100 callers, 25 of them at the menu, in_arena is 75. The first caller goes to the arena
    // (0 < 0 fails), the second to the menu (0 < 25), then three to the arena until 1 * 75 < 4 *
    // 25 sends the next to the menu. Multiplying across avoids a division by zero when either
    // share is empty, and long keeps the products from overflowing where it is wider than int.
    const int in_arena = o_.callers - o_.menu_callers;
    // Spread evenly over the way in: the arena's share first, then the menu's.
    return static_cast<long>(at_menu) * in_arena < static_cast<long>(elsewhere) * o_.menu_callers;
}

// Every caller's time on a processor: the live ones' own counts, and those of the
// callers that have ended as the kernel added them up at their reaping.
long long Run::board_cpu_ns() const {
    // Takes in the callers already reaped. The loop therefore skips the ended ones, whose time
    // would otherwise count twice.
    long long sum = children_cpu_ns();
    for (const auto& caller : callers_) {
        if (caller->phase() != Phase::ended && caller->started()) {
            // A negative reading means the count could not be had, and must not lower the sum.
            sum += std::max(0LL, cpu_ns(caller->pid()));
        }
    }
    return sum;
}

void Run::arrive() {
    // Stops one short of accounts_, because the last account belongs to the band's visit.
    if (next_account_ >= accounts_ - 1) {
        return; // the spare accounts are spent
    }
    std::vector<int> free_nodes;
    // Starts at 2 because node 1 is the probe's.
    for (int node = 2; node <= o_.nodes; ++node) {
        if (node_free(node)) {
            free_nodes.push_back(node);
        }
    }
    if (free_nodes.empty()) {
        return;
    }
    const int node = free_nodes[rng_() % free_nodes.size()];
    // The account number moves on whether or not the start succeeds, so a failed newcomer's
    // account is not given out again.
    if (start_caller(node, next_account_++, next_stays_at_menu()) != nullptr) {
        ++arrivals_;
    }
}

// Runs at the end of each step and does whatever has fallen due by t. Each part has its own timer
// or flag: starts while nodes are pending, lines while chatting_, departures while churning_,
// cut-offs while faulting_. Due arrivals and stale checks need no flag.
void Run::schedule(double t) {
    // Callers on their way in, a few at a time and at moments of no pattern: every
    // wait of the program ends on a tick of one clock, so callers started together
    // would run their passes in step and the delays would tell of that alone.
    if (!pending_nodes_.empty() && t >= next_start_ &&
        count(Phase::starting) + count(Phase::entering) < kStartingAtOnce) {
        // Taken from the front, so nodes fill in rising order and the first caller, the probe,
        // gets node 1.
        const int node = pending_nodes_.front();
        pending_nodes_.erase(pending_nodes_.begin());
        start_caller(node, next_account_++, next_stays_at_menu());
        next_start_ = t + uniform(kStartSpacingLow, kStartSpacingHigh);
    }
    if (chatting_) {
        for (const auto& owned : callers_) {
            Caller* caller = owned.get();
            // Callers at the menu, on their way in or leaving type no lines, and the probe stays
            // silent.
            if (caller->phase() != Phase::arena || caller->setup().probe) {
                continue;
            }
            auto next = next_say_.find(caller);
            // A caller seen in the arena for the first time gets a random moment within one
            // interval, so that callers already there when the spell starts do not all speak at
            // once.
            if (next == next_say_.end()) {
                next_say_[caller] = t + uniform(0, o_.interval_seconds);
                continue;
            }
            // One line at a time: the next waits until the caller has finished with the one under
            // way, even when its moment has passed.
            if (t < next->second || caller->line_in_flight()) {
                continue;
            }
            const int seq = ++seq_[caller];
            // The session and number go into the line so that it can be told apart on any screen.
            // The length argument is 8 to 30, since the cast cuts off the fraction and 31 itself
            // is not drawn.
            const std::string line =
                make_line(caller->setup().session, seq, static_cast<int>(uniform(8, 31)),
                          static_cast<uint32_t>(rng_()));
            // The ledger learns of the line before the caller types it, so the line is known
            // before any screen can show it.
            ledger_.typed(caller->setup().session, seq, line, t);
            caller->say(line, t);
            // Between half and one and a half intervals: with 10 s, the next line is due 5 to 15 s
            // from now.
            next->second = t + o_.interval_seconds * uniform(0.5, 1.5);
        }
    }
    if (churning_ && t >= next_churn_) {
        send_someone_away(t);
        next_churn_ = t + o_.churn_every_seconds * uniform(0.5, 1.5);
    }
    // A node killed is looked at again kStaleCheckSeconds later: only while the
    // others still chat, since a silent arena looks at no node until a Kelvoran's
    // line, a list or a newcomer does.
    if (faulting_ && t >= next_fault_ && t <= chat_start_ + o_.chat_seconds - kStaleCheckSeconds) {
        cut_off_someone(t);
        // Exponential gaps average fault_every_seconds but have no pattern: two cut-offs may
        // follow closely, or a long quiet stretch may come between.
        next_fault_ = t + std::exponential_distribution<double>(1 / o_.fault_every_seconds)(rng_);
    }
    // erase returns the next element, so the iterator moves on by hand only when nothing was
    // removed. A due arrival is struck off even when arrive found no free node or account; it is
    // not tried again.
    for (auto due = arrivals_due_.begin(); due != arrivals_due_.end();) {
        if (*due <= t) {
            arrive();
            due = arrivals_due_.erase(due);
        } else {
            ++due;
        }
    }
    for (StaleCheck& check : stale_) {
        if (check.done || t < check.due) {
            continue;
        }
        const int node = check.caller->setup().node;
        check.done = true;
        check.presence_left = realm_.exists("ZUL_IGMS", node);
        check.inchat_left = realm_.exists("INCHAT", node);
        check.chat_bytes_later = realm_.size_of("CHAT", node);
        // From here on node_free may give the node to a newcomer, so the files must have been
        // looked at before this.
        stale_pending_[node] = false;
    }
}

// Registered level-triggered: output left unread is reported again by the next wait.
void Run::watch(Caller* caller) {
    if (caller->fd() < 0) {
        return;
    }
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.ptr = caller;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, caller->fd(), &event) == 0) {
        watched_.insert(caller);
    }
}

void Run::unwatch(Caller* caller) {
    // Erasing first tells whether the caller was registered at all. The terminal must still be
    // open here, because epoll needs its descriptor to take it out.
    if (watched_.erase(caller) != 0 && caller->fd() >= 0) {
        epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, caller->fd(), nullptr);
    }
}

// One round of the run: waits up to timeout_ms for output, reads it, reaps and ticks when
// kTickSeconds have passed, then runs the schedule.
void Run::step(int timeout_ms) {
    // When more than 256 terminals are ready, the rest are reported in the next round.
    epoll_event events[256];
    const int ready = epoll_wait(epoll_fd_, events, 256, timeout_ms);
    // One reading of the clock serves the whole round, so everything read in it carries the same
    // time. A long round therefore blurs the delays, which is why the rounds are timed below.
    const double t = now();
    for (int i = 0; i < ready; ++i) {
        Caller* caller = static_cast<Caller*>(events[i].data.ptr);
        caller->read_and_act(t, ledger_);
        if (caller->output_closed()) {
            // A closed terminal would be reported in each wait from now on and would turn the loop
            // into a busy one.
            unwatch(caller);
        }
    }
    if (t - last_tick_ >= kTickSeconds) {
        last_tick_ = t;
        int status = 0;
        pid_t pid;
        // Several callers may have ended since the last look, so this goes on until no dead child
        // is left. WNOHANG keeps it from waiting for the living.
        while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
            const auto found = by_pid_.find(pid);
            if (found == by_pid_.end()) {
                // A child that is no caller, such as the tick loop should it end early.
                continue;
            }
            Caller* caller = found->second;
            by_pid_.erase(found);
            // The program's last output may still lie in the terminal. It is read before the
            // terminal is dropped and the caller closed off, so that on_ended and the report see
            // the final screen.
            caller->read_and_act(t, ledger_);
            unwatch(caller);
            caller->ended(status, t);
            on_ended(*caller, t);
        }
        for (const auto& caller : callers_) {
            if (caller->phase() != Phase::ended) {
                caller->tick(t);
            }
        }
    }
    schedule(t);
    if (chatting_) {
        // t was taken after epoll_wait returned, so the time spent waiting for output is not
        // counted.
        rounds_ms_.push_back((now() - t) * 1000);
    }
}

// Returns at once when the moment has passed. Each step waits 5 ms at most, so the end is overrun
// by little more than one round.
void Run::pump_until(double until) {
    while (now() < until) {
        step(5);
    }
}

// Taken twice, around the chatting spell; report_board works with the differences between the two.
std::map<Caller*, std::pair<int, int>> Run::menu_snapshot() const {
    std::map<Caller*, std::pair<int, int>> snapshot;
    for (const auto& caller : callers_) {
        if (caller->phase() == Phase::menu) {
            snapshot[caller.get()] = {caller->windows(), caller->pauses()};
        }
    }
    return snapshot;
}

// Leaves out the probe and whoever is not in the arena. A failed reading is stored as a negative
// number, which report looks for.
std::map<Caller*, long long> Run::cpu_snapshot() const {
    std::map<Caller*, long long> snapshot;
    for (const auto& caller : callers_) {
        if (caller->phase() == Phase::arena && !caller->setup().probe) {
            snapshot[caller.get()] = cpu_ns(caller->pid());
        }
    }
    return snapshot;
}

// Lets everybody go, at most kLeavingAtOnce at a time, and gets sterner in three stages: the
// ordinary way out, SIGTERM after leave_bound, and SIGKILL after a further kExitGraceSeconds. It
// returns as soon as all callers have ended.
void Run::leave_all() {
    const double deadline = now() + leave_bound(static_cast<int>(callers_.size()));
    while (now() < deadline) {
        int leaving = count(Phase::leaving);
        for (const auto& caller : callers_) {
            if (leaving >= kLeavingAtOnce) {
                break;
            }
            const Phase phase = caller->phase();
            // A caller whose leave was refused takes up no place and is asked again in a later
            // round.
            if ((phase == Phase::arena || phase == Phase::menu) && caller->leave(now())) {
                ++leaving;
            }
        }
        if (count(Phase::ended) == static_cast<int>(callers_.size())) {
            return;
        }
        step(5);
    }
    timed_out_ = true;
    // Whoever is left is ended by the sysop, then for good.
    for (const auto& caller : callers_) {
        if (caller->phase() != Phase::ended) {
            // leave's own hook puts the mark down before a quit, but SIGTERM does not go that way,
            // so it is done here.
            realm_.mark_unwritten(caller->setup().account);
            caller->cut_off(Ending::sigterm, now());
        }
    }
    const double grace = now() + kExitGraceSeconds;
    while (now() < grace) {
        if (count(Phase::ended) == static_cast<int>(callers_.size())) {
            return;
        }
        step(5);
    }
    for (const auto& caller : callers_) {
        if (caller->phase() != Phase::ended) {
            // Sent directly and not through cut_off, because this is no planned fault to be
            // followed by a stale check. timed_out_ is already set.
            kill(caller->pid(), SIGKILL);
        }
    }
    // Gives step a second to reap the killed, so that they reach the ended phase before the
    // report.
    pump_until(now() + 1);
}

// Runs the spells in a fixed order: realm, band, way in, idle, chatting, settling, leaving,
// report. A failure in the first two returns a verdict whose completed was not set.
RunVerdict Run::go() {
    RunVerdict verdict;
    // Accounts: one per caller, a spare for the band's visit, and the newcomers'.
    accounts_ = o_.callers + newcomers_bound(o_) + 1;
    std::string error;
    // Callers in the arena type nothing until they chat or leave, and the first
    // to come in wait for all the others: no time-out of the realm may end them.
    const int inactivity = o_.inactivity_seconds > 0
                               ? o_.inactivity_seconds
                               : static_cast<int>(std::ceil(run_bound_seconds(o_)));
    if (!realm_.make(o_.build_dir, accounts_, o_.nodes, o_.npcs, inactivity, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return verdict;
    }
    // Asked for only once make has succeeded, so a realm that could not be made is removed in any
    // case.
    if (o_.keep_realm) {
        realm_.keep();
    }
    if (!make_band()) {
        std::fprintf(stderr, "the visit that makes the band did not end cleanly\n");
        return verdict;
    }
    // The initial callers take nodes 1 to callers, one each, so there must be at least as many
    // nodes as callers.
    for (int node = 1; node <= o_.callers; ++node) {
        pending_nodes_.push_back(node);
    }
    // schedule does the starting during these steps; the loop only waits until nobody is pending
    // or on the way in, or the deadline comes.
    const double start_deadline = now() + start_bound(o_.callers);
    int told = 0;
    while (now() < start_deadline &&
           (!pending_nodes_.empty() || count(Phase::starting) + count(Phase::entering) > 0)) {
        step(5);
        // A big board's way in takes minutes: say how far it got now and then.
        const int in = count(Phase::arena) + count(Phase::menu);
        if (o_.callers >= 200 && in >= told + 100) {
            // Rounded down to the hundred: 237 callers in are noted as 200, so the next message
            // comes at 300.
            told = in - in % 100;
            std::printf("  ... %d of %d callers in after %.0f s\n", in, o_.callers, now());
        }
    }
    started_all_ = now();
    for (const auto& caller : callers_) {
        if (caller->phase() == Phase::starting || caller->phase() == Phase::entering) {
            // Those still on their way in are ended now; entering later, they would add their
            // start-up work to the idle figures.
            ++never_inside_;
            realm_.mark_unwritten(caller->setup().account);
            caller->cut_off(Ending::sigterm, now());
        }
    }
    // A second for the ones just ended to be reaped before the idle counts begin.
    pump_until(now() + 1);

    idle_start_ = now();
    cpu_idle_start_ = cpu_snapshot();
    board_idle_start_ = board_cpu_ns();
    // A bare process that only sleeps to the clock ticks runs beside the idle callers, to show how
    // much of their figure is the price of waking up at all.
    const pid_t tick_loop = start_tick_loop();
    const long long tick_loop_start = tick_loop > 0 ? cpu_ns(tick_loop) : -1;
    pump_until(idle_start_ + o_.idle_seconds);
    idle_end_ = now();
    cpu_idle_end_ = cpu_snapshot();
    board_idle_end_ = board_cpu_ns();
    if (tick_loop > 0) {
        const long long tick_loop_end = cpu_ns(tick_loop);
        // Killed and reaped here by pid: it is not in by_pid_, and its time must have reached the
        // children's total before the next reading of it.
        kill(tick_loop, SIGKILL);
        waitpid(tick_loop, nullptr, 0);
        if (tick_loop_start >= 0 && tick_loop_end >= 0) {
            // Nanoseconds to seconds, over the spell's length, as a percentage: 30 ms of processor
            // time in 20 s is 0.15 %.
            tick_loop_percent_ = static_cast<double>(tick_loop_end - tick_loop_start) / 1e9 /
                                 (idle_end_ - idle_start_) * 100;
        }
    }
    // Taken once the tick loop is reaped, so that the chatting spell counts none of it.
    board_chat_start_ = board_cpu_ns();

    // Set to the very end of the idle spell, so that cpu_idle_end_ can serve as the start of the
    // chatting counts.
    chat_start_ = idle_end_;
    self_cpu_start_ = cpu_ns(getpid());
    menu_start_ = menu_snapshot();
    chatting_ = true;
    faulting_ = o_.faults;
    next_fault_ = chat_start_ + uniform(0, o_.fault_every_seconds);
    churning_ = o_.churn_every_seconds > 0;
    next_churn_ = chat_start_ + uniform(0, o_.churn_every_seconds);
    pump_until(chat_start_ + o_.chat_seconds);
    chatting_ = false;
    faulting_ = false;
    churning_ = false;
    // Newcomers still due are dropped, so nobody starts once the measuring is over.
    arrivals_due_.clear();
    chat_end_ = now();
    self_cpu_end_ = cpu_ns(getpid());
    // Taken straight after the spell and before anybody leaves: a process that has gone has no
    // count of its own to read.
    cpu_chat_end_ = cpu_snapshot();
    board_chat_end_ = board_cpu_ns();
    menu_end_ = menu_snapshot();
    for (const auto& caller : callers_) {
        if (caller->phase() == Phase::arena || caller->phase() == Phase::menu) {
            resident_kib_.push_back(status_kib(caller->pid(), "VmRSS"));
            peak_kib_.push_back(status_kib(caller->pid(), "VmHWM"));
            // Compares the newest reading with the largest of those before it, hence end() - 1.
            // The null test comes first because on the first caller that range is empty. On a tie
            // the earlier caller stays.
            if (most_resident_ == nullptr ||
                resident_kib_.back() >
                    *std::max_element(resident_kib_.begin(), resident_kib_.end() - 1)) {
                most_resident_ = caller.get();
            }
        }
    }
    // Confirmations trail the last lines a little; then a whole window to show them.
    pump_until(chat_end_ + 1 + o_.window_seconds + 1);
    // A killed node is looked at again while the others are all still there.
    for (const StaleCheck& check : stale_) {
        // Returns at once for checks already past due. The extra tick makes sure a step runs after
        // the due time, and with it the check in schedule.
        pump_until(check.due + kTickSeconds);
    }
    leave_all();
    for (const auto& caller : callers_) {
        // Told only now, when entering and leaving times are final: the ledger needs them to work
        // out who was owed which line.
        ledger_.stay(caller->setup().session, caller->entered_at(), caller->left_at());
    }
    verdict = report();
    // Set after the assignment, which would otherwise overwrite it with report's own fresh
    // verdict.
    verdict.completed = true;
    return verdict;
}

// The whole board's time on a processor, idle and chatting (with its comings and
// goings), and what a caller sitting at the realm menu met meanwhile.
void Run::report_board() const {
    // The sum over all callers as a share of one core, so it can exceed 100 % on a machine with
    // several.
    const double idle = static_cast<double>(board_idle_end_ - board_idle_start_) / 1e9 /
                        (idle_end_ - idle_start_) * 100;
    const double busy = static_cast<double>(board_chat_end_ - board_chat_start_) / 1e9 /
                        (chat_end_ - chat_start_) * 100;
    std::printf("  the whole board: idle %s %% of a core, chatting %s %% (%s times idle)\n",
                figure("%.1f", idle).c_str(), figure("%.1f", busy).c_str(),
                figure("%.2f", busy / idle).c_str());
    std::vector<double> windows, keys;
    for (const auto& [caller, end] : menu_end_) {
        const auto start = menu_start_.find(caller);
        if (start == menu_start_.end()) {
            continue; // not seated there throughout
        }
        const double minutes = (chat_end_ - chat_start_) / 60;
        // 24 windows in a chat of 240 s are 24 / 4 = 6 per minute.
        windows.push_back((end.first - start->second.first) / minutes);
        keys.push_back((end.second - start->second.second) / minutes);
    }
    if (!windows.empty()) {
        std::printf("  a caller at the realm menu throughout (%zu): per minute %s announcement "
                    "windows (p90 %s), %s keys asked for (p90 %s)\n",
                    windows.size(), figure("%.1f", percentile(windows, 0.5)).c_str(),
                    figure("%.1f", percentile(windows, 0.9)).c_str(),
                    figure("%.1f", percentile(keys, 0.5)).c_str(),
                    figure("%.1f", percentile(keys, 0.9)).c_str());
    }
}

// Where the way in went: the program's own time on a processor and its wait
// for one, beside the waits its screens make (the information screen's and the
// terminal test's half seconds, the keys asked for, the menu's polling). Callers
// bound for the arena and callers who sit at the realm menu apart.
void Run::report_way_in() const {
    // The first pass takes the callers bound for the arena, the second those seated at the menu. A
    // group with nobody in it prints nothing.
    for (const bool to_menu_only : {false, true}) {
        std::vector<double> total, cpu, waiting, to_test, test, to_menu, to_arena, windows, pauses;
        int retries = 0;
        for (const auto& caller : callers_) {
            const WayIn& way = caller->way_in();
            // A caller cut off or stopped before its last stage lacks one of these times and is
            // left out altogether, so all the lists describe the same callers.
            if (caller->setup().stays_at_menu != to_menu_only || way.arena_at == kNever ||
                way.menu_at == kNever || way.tested_at == kNever) {
                continue;
            }
            // The total is kept in seconds, while the stages below it are in milliseconds.
            total.push_back(way.arena_at - way.started);
            cpu.push_back(static_cast<double>(way.cpu_ns) / 1e6);
            waiting.push_back(static_cast<double>(way.waiting_ns) / 1e6);
            to_test.push_back((way.test_at - way.started) * 1000);
            test.push_back((way.tested_at - way.test_at) * 1000);
            to_menu.push_back((way.menu_at - way.tested_at) * 1000);
            to_arena.push_back((way.arena_at - way.menu_at) * 1000);
            windows.push_back(way.windows);
            pauses.push_back(way.pauses);
            retries += way.retries;
        }
        if (total.empty()) {
            continue;
        }
        auto spread = [](const std::vector<double>& values, const char* format) {
            return figure(format, percentile(values, 0.5)) + " (p90 " +
                   figure(format, percentile(values, 0.9)) + ")";
        };
        std::printf("  way in, start to %s (%zu callers): %s s; on a processor %s ms, waiting "
                    "for one %s ms\n",
                    to_menu_only ? "a seat at the realm menu" : "the arena", total.size(),
                    spread(total, "%.2f").c_str(), spread(cpu, "%.1f").c_str(),
                    spread(waiting, "%.1f").c_str());
        std::printf("    start to the terminal test %s ms (the information screen's wait of 500 "
                    "ms among it), the test %s ms (a wait of 500 ms), to the realm menu %s ms%s%s; "
                    "keys asked for %s, announcement windows among them %s; menu keys typed "
                    "again %d\n",
                    spread(to_test, "%.0f").c_str(), spread(test, "%.0f").c_str(),
                    spread(to_menu, "%.0f").c_str(),
                    to_menu_only ? ", seated after " : ", the menu to the arena ",
                    (spread(to_arena, "%.0f") + " ms").c_str(), spread(pauses, "%.0f").c_str(),
                    spread(windows, "%.0f").c_str(), retries);
    }
}

// Settles the ledger, prints every figure and fills the verdict's targets as it goes. It relies on
// everybody having left and on all stays having been told to the ledger.
RunVerdict Run::report() {
    RunVerdict verdict;
    const LedgerResult lines = ledger_.settle(o_.window_seconds, chat_end_ + 1);
    int inside = 0;
    for (const auto& caller : callers_) {
        inside += caller->entered_at() != kNever ? 1 : 0;
    }
    std::printf("\n== arena load: %d callers%s, %d nodes, chat %.0f s (a line per caller every "
                "%.1f-%.1f s), Total_NPCs %d, PollTime 50\n",
                o_.callers, o_.faults ? " with callers cut off and replaced" : "", o_.nodes,
                o_.chat_seconds, o_.interval_seconds * 0.5, o_.interval_seconds * 1.5, o_.npcs);
    if (o_.menu_callers > 0 || o_.churn_every_seconds > 0) {
        std::printf("  a board as it is busy: %d callers sit at the realm menu, the others in "
                    "the arena; while they chat a caller leaves and a newcomer arrives every "
                    "%.1f s on average (%d left, %d arrived)\n",
                    o_.menu_callers, o_.churn_every_seconds, sent_away_, arrivals_);
    }
    std::printf("  start-up: %d of %d in the arena or at the realm menu after %.1f s\n",
                o_.callers - never_inside_, o_.callers, started_all_);
    if (o_.faults) {
        std::printf("  newcomers on free nodes: %d; sessions in all: %zu, %d reached the arena\n",
                    arrivals_, callers_.size(), inside);
    }

    report_way_in();

    // Lines.
    std::printf("  lines: typed %ld, sent %ld; never sent %ld (a prompt took it, or its sender "
                "was cut off first), tag spoiled by a prompt %ld, sender cut off before its screen "
                "showed it %ld; stray keys sent as lines %ld\n",
                lines.typed, lines.sent, lines.eaten, lines.mangled, lines.unconfirmed,
                lines.noise);
    std::printf("  owed (line, receiver) %ld: shown %ld, lost %ld, doubled %ld, torn %ld, "
                "reordered %ld; shown though not owed %ld\n",
                lines.owed, lines.delivered, lines.lost, lines.doubled, lines.torn, lines.reordered,
                lines.extra);
    // At least one line must have been owed: a run in which nobody chatted has no losses either,
    // but proves nothing.
    verdict.lines = lines.lost == 0 && lines.doubled == 0 && lines.torn == 0 &&
                    lines.reordered == 0 && lines.owed > 0;
    std::printf("  target 0 lost, 0 doubled, 0 torn, 0 reordered: %s\n", met(verdict.lines));
    for (const std::string& example : lines.examples) {
        std::printf("    %s\n", example.c_str());
    }

    // Delay beside the arena's pass.
    std::vector<double> idle_passes, chat_passes;
    for (const auto& caller : callers_) {
        for (const Caller::Pass& pass : caller->passes()) {
            // Sorts the passes by when they ended up on the scale of the run; those during the way
            // in, the settling and the leaving belong to neither spell.
            if (pass.at > idle_start_ && pass.at <= idle_end_) {
                idle_passes.push_back(pass.length * 1000);
            } else if (pass.at > chat_start_ && pass.at <= chat_end_) {
                chat_passes.push_back(pass.length * 1000);
            }
        }
    }
    const double pass_ms = percentile(chat_passes, 0.5);
    const double p50 = percentile(lines.latencies_ms, 0.5);
    const double p99 = percentile(lines.latencies_ms, 0.99);
    std::printf("  delivery, sender's screen to receiver's screen (%zu): median %s ms, p90 %s ms, "
                "p99 %s ms, max %s ms\n",
                lines.latencies_ms.size(), figure("%.0f", p50).c_str(),
                figure("%.0f", percentile(lines.latencies_ms, 0.9)).c_str(),
                figure("%.0f", p99).c_str(),
                figure("%.0f", percentile(lines.latencies_ms, 1)).c_str());
    std::printf("  arena pass at the probe: idle median %s ms (%zu passes); chatting median %s ms, "
                "p99 %s ms (%zu passes)\n",
                figure("%.0f", percentile(idle_passes, 0.5)).c_str(), idle_passes.size(),
                figure("%.0f", pass_ms).c_str(),
                figure("%.0f", percentile(chat_passes, 0.99)).c_str(), chat_passes.size());
    // With a median pass of 1000 ms the slowest hundredth of the deliveries may begin at 1100 ms
    // at most. Without deliveries or passes the target counts as missed.
    verdict.delay = !std::isnan(p99) && !std::isnan(pass_ms) && p99 <= kTargetDelayRatio * pass_ms;
    std::printf("  p99 delivery / chatting pass: %s (target at most %.1f): %s; median delivery / "
                "half a pass: %s\n",
                figure("%.2f", p99 / pass_ms).c_str(), kTargetDelayRatio, met(verdict.delay),
                figure("%.2f", p50 / (pass_ms / 2)).c_str());

    // Every wait of the program ends on a tick of one clock, so how late after its
    // tick a screen changed tells what held the program up: a sender waiting for a
    // lock, a receiver waiting for the processor.
    std::vector<double> send_lag, show_lag;
    for (const double at : lines.sent_at) {
        send_lag.push_back(after_tick_ms(at));
    }
    for (const auto& [receiver, at] : lines.first_shown) {
        show_lag.push_back(after_tick_ms(at));
    }
    auto share_late = [](const std::vector<double>& lags) {
        // The share, in per cent, of screens that changed kLateAfterTickMs or more after their
        // tick; NAN when there were none.
        const auto late = std::count_if(lags.begin(), lags.end(),
                                        [](double lag) { return lag >= kLateAfterTickMs; });
        return lags.empty() ? NAN : 100.0 * static_cast<double>(late) / lags.size();
    };
    std::printf("  screens changed after their clock tick: senders median %s ms, %s %% later "
                "than %.0f ms; receivers median %s ms, %s %% later\n",
                figure("%.1f", percentile(send_lag, 0.5)).c_str(),
                figure("%.1f", share_late(send_lag)).c_str(), kLateAfterTickMs,
                figure("%.1f", percentile(show_lag, 0.5)).c_str(),
                figure("%.1f", share_late(show_lag)).c_str());

    // The measuring process itself: a busy one would show late what came in time.
    std::printf("  this process while chatting: %s %% of a core; a round of its loop p99 %s ms, "
                "longest %s ms\n",
                figure("%.0f", static_cast<double>(self_cpu_end_ - self_cpu_start_) / 1e9 /
                                   (chat_end_ - chat_start_) * 100)
                    .c_str(),
                figure("%.1f", percentile(rounds_ms_, 0.99)).c_str(),
                figure("%.1f", percentile(rounds_ms_, 1)).c_str());

    // Processor and memory.
    std::vector<double> idle_percent, chat_percent;
    // Processor time beyond what the same nodes would have used idling, added up over them and
    // later divided by the lines they showed.
    double extra_ns = 0;
    for (const auto& [caller, start] : cpu_idle_start_) {
        const auto idle_end = cpu_idle_end_.find(caller);
        const auto chat_end = cpu_chat_end_.find(caller);
        // Callers gone before the idle spell ended, or whose count could not be read at either
        // end, have no idle rate and are left out.
        if (idle_end == cpu_idle_end_.end() || start < 0 || idle_end->second < 0) {
            continue;
        }
        // In nanoseconds of processor time per second of the run.
        const double idle_rate =
            static_cast<double>(idle_end->second - start) / (idle_end_ - idle_start_);
        idle_percent.push_back(idle_rate / 1e9 * 100);
        // A caller who left or was cut off while chatting still counts in the idle figures above,
        // but not in the chatting ones.
        if (chat_end == cpu_chat_end_.end() || chat_end->second < 0) {
            continue;
        }
        const double chat_ns = static_cast<double>(chat_end->second - idle_end->second);
        chat_percent.push_back(chat_ns / (chat_end_ - chat_start_) / 1e9 * 100);
        // A node idling at 1 ms per second would use 60 ms in a chat of 60 s; if it used 90 ms,
        // the lines cost it 30 ms.
        extra_ns += chat_ns - idle_rate * (chat_end_ - chat_start_);
    }
    // The lines these same nodes showed while chatting.
    std::map<int, const Caller*> measured;
    // Narrowed to callers in both snapshots, so that the lines counted are those of the nodes
    // whose extra time was added up.
    for (const auto& [caller, start] : cpu_chat_end_) {
        if (cpu_idle_start_.count(caller) != 0) {
            measured[caller->setup().session] = caller;
        }
    }
    double shown_in_chat = 0;
    for (const auto& [receiver, at] : lines.first_shown) {
        if (measured.count(receiver) != 0 && at > chat_start_ && at <= chat_end_) {
            ++shown_in_chat;
        }
    }
    // Per node is the nodes' whole time shared out; the busiest node is shown
    // beside it (a non-player turn in a short spell weighs on one node alone).
    const double idle_mean = mean(idle_percent);
    // Judged by the mean and not the median, so one busy node can make the target fail.
    verdict.cpu = !std::isnan(idle_mean) && idle_mean <= kTargetIdleCpuPercent;
    std::printf("  CPU per node (%zu nodes): idle arena %s %% of a core (median %s %%, busiest "
                "%s %%); the floor, target at most %.2f %%: %s\n",
                idle_percent.size(), figure("%.3f", idle_mean).c_str(),
                figure("%.3f", percentile(idle_percent, 0.5)).c_str(),
                figure("%.3f", percentile(idle_percent, 1)).c_str(), kTargetIdleCpuPercent,
                met(verdict.cpu));
    std::printf(
        "    beside a bare loop sleeping to every clock tick, same spell: %s %%; ratio %s\n",
        figure("%.3f", tick_loop_percent_).c_str(),
        figure("%.2f", idle_mean / tick_loop_percent_).c_str());
    report_board();
    std::printf(
        "  CPU per node chatting (%zu nodes there throughout): %s %% (busiest %s %%); "
        "above the floor, %s us per line shown (its share of the sending included)\n",
        chat_percent.size(), figure("%.3f", mean(chat_percent)).c_str(),
        figure("%.3f", percentile(chat_percent, 1)).c_str(),
        figure("%.1f", shown_in_chat > 0 ? extra_ns / 1000.0 / shown_in_chat : NAN).c_str());
    // Converted because percentile works on doubles.
    std::vector<double> resident(resident_kib_.begin(), resident_kib_.end());
    std::vector<double> peak(peak_kib_.begin(), peak_kib_.end());
    const double resident_max = percentile(resident, 1);
    // Judged by the largest node at the end of the chat; the peak is printed but does not decide.
    verdict.memory = !std::isnan(resident_max) && resident_max < kTargetResidentKib;
    std::printf("  resident per node at the end of the chat (%zu nodes): median %s KiB, max %s "
                "KiB, peak max %s KiB (target under %ld KiB): %s\n",
                resident.size(), figure("%.0f", percentile(resident, 0.5)).c_str(),
                figure("%.0f", resident_max).c_str(), figure("%.0f", percentile(peak, 1)).c_str(),
                kTargetResidentKib, met(verdict.memory));
    if (most_resident_ != nullptr) {
        std::printf("    the largest: node %d (%s), started at %.1f s, %d keys answered\n",
                    most_resident_->setup().node,
                    handle_of(most_resident_->setup().session).c_str(),
                    most_resident_->setup().started_at, most_resident_->pauses());
    }

    // Ways out.
    std::map<Ending, std::vector<const ExitCheck*>> by_ending;
    for (const ExitCheck& check : exits_) {
        by_ending[check.caller->ending()].push_back(&check);
    }
    bool exits_ok = !timed_out_;
    for (const auto& [ending, checks] : by_ending) {
        int in_time = 0, files = 0, record = 0, info = 0, on_now = 0, ok = 0;
        for (const ExitCheck* check : checks) {
            in_time += check->in_time ? 1 : 0;
            record += check->record_written() ? 1 : 0;
            files += check->presence_gone && check->inchat_gone ? 1 : 0;
            info += check->info_written ? 1 : 0;
            on_now += check->on_now == check->on_now_expected ? 1 : 0;
            ok += check->ok() ? 1 : 0;
        }
        // A single failed check in any group misses the target, and so does any session that ended
        // without being asked to, however tidy its exit.
        exits_ok = exits_ok && ok == static_cast<int>(checks.size()) && ending != Ending::none;
        std::printf("  %s: %zu ended; within %.0f s %d, presence and INCHAT gone %d, record "
                    "written back %d, INFO written back %d, on_now left at %d (as LORD expects) "
                    "%d\n",
                    ending_name(ending), checks.size(), kExitGraceSeconds, in_time, files, record,
                    info, checks.front()->on_now_expected, on_now);
        // The sessions that ended unasked are grouped by the notice last seen, which tells a
        // time-out from other causes.
        if (ending == Ending::none) {
            // Nobody of a run ends before the run lets it go.
            std::map<std::string, int> notices;
            for (const ExitCheck* check : checks) {
                ++notices[check->caller->end_notice().empty() ? "no notice seen"
                                                              : check->caller->end_notice()];
            }
            for (const auto& [notice, count] : notices) {
                std::printf("    ended by the toolkit before the run let it go, \"%s\": %d\n",
                            notice.c_str(), count);
            }
        }
        for (const ExitCheck* check : checks) {
            // One example per way of ending is enough, hence the break. For sessions that ended
            // unasked even a faultless check is shown.
            if (!check->ok() || ending == Ending::none) {
                std::printf("    node %d (%s): exit %d%s%s%s, on_now %d; screen: ...%s\n",
                            check->caller->setup().node,
                            handle_of(check->caller->setup().session).c_str(),
                            check->caller->exit_status(), check->in_time ? "" : ", late",
                            check->presence_gone && check->inchat_gone ? "" : ", files left",
                            check->info_written ? "" : ", INFO not written", check->on_now,
                            check->caller->last_words().substr(0, 160).c_str());
                break;
            }
        }
    }
    // Departures every caller who stayed must have been told of.
    std::vector<Visitor> visitors;
    // Sessions with an exit check, which leaves out the killed ones; it tells settle_departures
    // whose going could have been announced.
    std::set<const Caller*> exited;
    for (const ExitCheck& check : exits_) {
        exited.insert(check.caller);
    }
    for (const auto& caller : callers_) {
        visitors.push_back(Visitor{realm_.plain_name(caller->setup().account),
                                   exited.count(caller.get()) != 0, caller->entered_at(),
                                   caller->left_at(), caller->ended_at(), caller->departures()});
    }
    const DepartureResult departures = settle_departures(visitors, o_.window_seconds);
    // Departures count towards the exit target, since telling the others is part of a proper exit.
    exits_ok = exits_ok && departures.shown == departures.owed;
    std::printf("  departures owed to callers who stayed %ld, shown %ld\n", departures.owed,
                departures.shown);
    for (const std::string& example : departures.examples) {
        std::printf("    %s\n", example.c_str());
    }
    if (!stale_.empty()) {
        int presence_left = 0, inchat_left = 0, grown = 0;
        for (const StaleCheck& check : stale_) {
            presence_left += check.done && check.presence_left ? 1 : 0;
            inchat_left += check.done && check.inchat_left ? 1 : 0;
            // A missing CHAT file (-1) is treated as an empty one, so the file must hold something
            // to count as grown.
            grown += check.done && check.chat_bytes_later > std::max(0L, check.chat_bytes_at_kill)
                         ? 1
                         : 0;
        }
        std::printf("  SIGKILL (no exit path can run): %zu; %.0f s later presence still there %d, "
                    "INCHAT still there %d, chat lines sent to the node meanwhile %d\n",
                    stale_.size(), kStaleCheckSeconds, presence_left, inchat_left, grown);
        verdict.killed = static_cast<int>(stale_.size());
        // Kept apart from the exit target, because here it is the other sessions that clear up. A
        // file left at either name by one node is enough to miss it.
        verdict.stale_gone = presence_left == 0 && inchat_left == 0;
        std::printf("  target a killed node's files taken away by the others within %.0f s: %s\n",
                    kStaleCheckSeconds, met(verdict.stale_gone));
    }
    // Every session that could run its exit path tells in the log how it ended;
    // a SIGKILL leaves no line.
    int headers = 0, sessions = 0, endings = 0, endable = 0;
    // Several sessions may have used the same node one after another, and they share one door log,
    // so the counts are compared node by node.
    std::map<int, int> per_node;
    std::map<int, int> endable_per_node;
    for (const auto& caller : callers_) {
        ++per_node[caller->setup().node];
        if (caller->ending() != Ending::sigkill) {
            ++endable_per_node[caller->setup().node];
        }
    }
    // The band's caller was local to make_band and is not in callers_, yet its lines are in node
    // 1's log.
    ++per_node[1]; // the band's visit
    ++endable_per_node[1];
    for (const auto& [node, count] : per_node) {
        // Capped at the node's own sessions, so that a surplus on one node cannot hide a gap on
        // another: three lines for two sessions count as two.
        headers += std::min(count, realm_.log_headers(node));
        sessions += count;
        endings += std::min(endable_per_node[node], realm_.log_endings(node));
        endable += endable_per_node[node];
    }
    // Missing header lines are only printed; missing endings fail the target.
    exits_ok = exits_ok && endings == endable;
    std::printf("  door log: session header lines for %d of %d sessions; how it ended for %d of "
                "the %d that could tell\n",
                headers, sessions, endings, endable);
    verdict.exits = exits_ok;
    std::printf("  target every ended session through the exit path: %s%s\n", met(exits_ok),
                timed_out_ ? " (some did not leave in time)" : "");

    int pauses = 0, heals = 0, deaths = 0, retries = 0, errors = 0;
    for (const auto& caller : callers_) {
        pauses += caller->pauses();
        heals += caller->quick_heals();
        deaths += caller->deaths();
        retries += caller->menu_retries();
        errors += caller->errors();
    }
    std::printf("  keys answered: %d pauses and windows, %d quick heals, %d deaths; %d menu keys "
                "typed again; %d error messages on screens\n",
                pauses, heals, deaths, retries, errors);
    // Shows the last words of the first caller that met an error, as one example for all.
    for (const auto& caller : callers_) {
        if (caller->errors() > 0) {
            std::printf("    first screen with an error, node %d: ...%s\n", caller->setup().node,
                        caller->last_words().substr(0, 200).c_str());
            break;
        }
    }
    return verdict;
}

} // namespace

// Adds up the longest each spell may take, in the order go runs them. With 100 callers, 20 s idle,
// 120 s chat, a window of 10 s and neither faults nor churn that is 10 + 60 + 115 + 1 + 20 + 120 +
// 10 + 2 + 0 + 70 + 15 + 1 = 424 s. go uses it as the realm's inactivity time-out when none is
// given, so a spell made longer there must be made longer here too.
double run_bound_seconds(const RunOptions& options) {
    const int sessions = options.callers + newcomers_bound(options);
    return 10 + kBandSeconds + start_bound(options.callers) + 1 + options.idle_seconds +
           options.chat_seconds + options.window_seconds + 2 +
           (options.faults ? kStaleCheckSeconds : 0) + leave_bound(sessions) + kExitGraceSeconds +
           1;
}

// Leaving this function destroys the run: callers still alive are ended first, then the realm's
// directory is removed unless it is to be kept.
RunVerdict run_arena_load(const RunOptions& options) {
    Run run(options);
    return run.go();
}

} // namespace kelvora::bench
