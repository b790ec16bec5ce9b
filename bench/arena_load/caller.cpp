// A scripted caller: the pseudo-terminal, the keys it answers with, the walk from
// the realm menu into the arena and back, and the reading of its screen.
#include "caller.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "process_figures.h"

namespace kelvora::bench {

namespace {

// What asks the caller for a key, and the key a patient caller gives. Enter does
// nothing wherever a stray one lands (the arena, a menu); a quick heal is taken.
struct Prompt {
    const char* text;
    const char* answer;
    int Caller::*tally;
};

constexpr const char* kMenu = "uit back to";
constexpr const char* kHandlePrompt = "Enter the handle";
constexpr const char* kStatusBar = "for a menu of commands.";
// The probe's key: the action command's prompt, given up at once by Enter. Either
// key taken by a pause instead leaves nothing behind that could begin a chat line.
constexpr const char* kProbeKeys = "\\\r";
constexpr const char* kProbeAnswer = "Enter the action command";
constexpr const char* kSendPrompt = "Send: ";
constexpr const char* kChatSeparator = " : ";
// The arena's echo of the caller's /E: the arena ends with the pass that read it.
constexpr const char* kExitEcho = "Command : E";
constexpr const char* kDeparted = "has departed";
constexpr const char* kWindowTitle = "Incoming Inter-IGM Announcement";
// The terminal test asks the terminal for its answer-back, then waits for it.
constexpr const char* kTestBegins = "Beginning test for correct Terminal Setup";
constexpr char kEnq = '\x05';
// The toolkit's notices of a session it ends itself; the exit path follows.
constexpr const char* kEndNotices[] = {"; the session ends.",
                                       "Your time limit for this session has run out."};

// A key that brought nothing for this long was dropped by the menu.
constexpr double kKeyRetrySeconds = 3;
// Nor is a screen that answers at all given more than this.
constexpr double kKeyGiveUpSeconds = 10;
// A quit that a window may have taken is typed again after this much quiet.
constexpr double kRetypeQuitSeconds = 1;
// The menu counts as waiting once its screen has been quiet this long.
constexpr double kQuietSeconds = 0.15;
// A chat line not taken by then was taken by a prompt instead.
constexpr double kLineGiveUpSeconds = 8;
constexpr size_t kTrimAbove = 512 * 1024;
constexpr size_t kLongestLine = 400;

bool is_printable(unsigned char c) {
    return c >= 0x20 && c < 0x7F;
}

// The text with its escape sequences taken out.
std::string without_escapes(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b') {
            ++i;
            if (i < text.size() && text[i] == '[') {
                while (i + 1 < text.size() && !(text[i + 1] >= 0x40 && text[i + 1] <= 0x7E)) {
                    ++i;
                }
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    return plain;
}

// Just past the escape sequences that start at from.
size_t skip_escapes(const std::string& text, size_t from) {
    while (from + 1 < text.size() && text[from] == '\x1b' && text[from + 1] == '[') {
        size_t end = from + 2;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) {
            ++end;
        }
        from = end + 1;
    }
    return from;
}

// The start of the SGR sequence that ends just before at, or at itself.
size_t before_sgr(const std::string& text, size_t at) {
    if (at == 0 || text[at - 1] != 'm') {
        return at;
    }
    const size_t low = at > 16 ? at - 16 : 0;
    for (size_t i = at - 1; i > low; --i) {
        if (text[i - 1] == '\x1b' && text[i] == '[') {
            return i - 1;
        }
    }
    return at;
}

} // namespace

const char* ending_name(Ending ending) {
    switch (ending) {
    case Ending::none:
        return "ended by itself";
    case Ending::quit:
        return "quit";
    case Ending::sigterm:
        return "SIGTERM";
    case Ending::sighup:
        return "SIGHUP";
    case Ending::hang_up:
        return "hang-up (terminal closed)";
    case Ending::sigkill:
        return "SIGKILL";
    }
    return "?";
}

Caller::Caller(const CallerSetup& setup) : setup_(setup) {
    way_in_.started = setup_.started_at;
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    const std::string node = std::to_string(setup_.node);
    const std::string seed = std::to_string(setup_.seed);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        setenv("KELVORA_SEED", seed.c_str(), 1);
        setenv("TERM", "ansi", 1);
        if (chdir(setup_.lord_dir.c_str()) != 0) {
            _exit(126);
        }
        execl(setup_.program.c_str(), setup_.program.c_str(), node.c_str(), setup_.lord_dir.c_str(),
              nullptr);
        _exit(127);
    }
    if (pid_ < 0) {
        master_ = -1;
        return;
    }
    // No other caller's program may hold this terminal open: a hang-up must be one.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Caller::~Caller() {
    if (pid_ > 0 && phase_ != Phase::ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
}

void Caller::type(const std::string& keys) {
    size_t done = 0;
    while (master_ >= 0 && done < keys.size()) {
        const ssize_t wrote = write(master_, keys.data() + done, keys.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            return; // a program that reads nothing any more gets no more keys
        }
    }
}

void Caller::read_and_act(double now, Ledger& ledger) {
    if (master_ < 0) {
        return;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) {
            out_.append(buffer, static_cast<size_t>(got));
            last_output_ = now;
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN: all is read; EIO or the end: the program's side is closed.
        output_closed_ = got == 0 || errno != EAGAIN;
        break;
    }
    for (size_t at = out_.find(kMenu, menu_scan_); at != std::string::npos;
         at = out_.find(kMenu, at + 1)) {
        last_menu_ = at;
    }
    menu_scan_ = out_.size() > std::strlen(kMenu) ? out_.size() - std::strlen(kMenu) : 0;
    answer_prompts(now);
    read_end_notice(now);
    read_way_in(now);
    walk(now);
    if (phase_ != Phase::starting && phase_ != Phase::entering) {
        if (entered_at_ != kNever) {
            if (setup_.probe) {
                read_probe(now);
            } else {
                read_sent(now, ledger);
            }
            read_shown(now, ledger);
        }
        if (present_at() != kNever) {
            read_departures(now);
        }
    }
    trim();
}

void Caller::answer_prompts(double now) {
    static const Prompt kPrompts[] = {
        {"Press any key", "\r", &Caller::pauses_},
        {"Do you want to Quick Heal", "Y", &Caller::quick_heals_},
        {"Do you will Minerva", "Y", &Caller::deaths_},
        {"ERROR", "", &Caller::errors_},
    };
    size_t longest = 0;
    for (const Prompt& prompt : kPrompts) {
        longest = std::max(longest, std::strlen(prompt.text));
    }
    for (;;) {
        size_t first = std::string::npos;
        const Prompt* found = nullptr;
        for (const Prompt& prompt : kPrompts) {
            const size_t at = out_.find(prompt.text, prompt_scan_);
            if (at < first) {
                first = at;
                found = &prompt;
            }
        }
        if (found == nullptr) {
            break;
        }
        if (phase_ != Phase::gone && phase_ != Phase::ended && found->answer[0] != '\0') {
            type(found->answer);
        }
        ++(this->*found->tally);
        prompt_scan_ = first + 1;
        if (found->answer[0] != '\0') {
            last_prompt_ = first + std::strlen(found->text);
            last_prompt_time_ = now;
        }
    }
    if (out_.size() >= longest) {
        prompt_scan_ = std::max(prompt_scan_, out_.size() - longest + 1);
    }
}

bool Caller::menu_waiting(double now) const {
    if (last_menu_ == std::string::npos) {
        return false;
    }
    const bool after_prompts = last_menu_ >= last_prompt_ || now - last_prompt_time_ > 0.5;
    return after_prompts && now - last_output_ > kQuietSeconds;
}

// A key typed at a menu (H, Q) that brought neither its screen nor anything else
// was dropped; so was one after which the menu came back.
bool Caller::key_lost(double now, const char* awaited) const {
    if (out_.find(awaited, key_sent_at_) != std::string::npos) {
        return false;
    }
    const bool redrawn = last_menu_ != std::string::npos && last_menu_ >= key_sent_at_;
    const bool silent = out_.size() == key_sent_at_ && now - key_typed_ > kKeyRetrySeconds;
    return redrawn || silent || now - key_typed_ > kKeyGiveUpSeconds;
}

void Caller::press(const char* key, double now) {
    type(key);
    key_pending_ = true;
    key_sent_at_ = out_.size();
    key_typed_ = now;
}

void Caller::walk(double now) {
    switch (phase_) {
    case Phase::starting: {
        const char* key = setup_.band_only ? "Q" : "H";
        if (key_pending_) {
            if (!setup_.band_only && out_.find(kHandlePrompt, key_sent_at_) != std::string::npos) {
                type(handle_of(setup_.session) + "\r");
                handle_from_ = out_.size();
                key_pending_ = false;
                phase_ = Phase::entering;
            } else if (key_lost(now, setup_.band_only ? "\x01" : kHandlePrompt)) {
                key_pending_ = false;
                ++menu_retries_;
            }
        }
        if (phase_ == Phase::starting && !key_pending_ && menu_waiting(now)) {
            if (setup_.stays_at_menu) {
                phase_ = Phase::menu;
                seated_at_ = now;
                end_way_in(now);
                departure_scan_ = last_menu_;
            } else {
                press(key, now);
            }
        }
        break;
    }
    case Phase::entering: {
        const size_t bar = out_.find(kStatusBar, handle_from_);
        if (bar != std::string::npos) {
            phase_ = Phase::arena;
            entered_at_ = now;
            end_way_in(now);
            arena_from_ = bar + std::strlen(kStatusBar);
            prompt_scan_ = std::max(prompt_scan_, arena_from_);
            sent_scan_ = shown_scan_ = departure_scan_ = probe_scan_ = arena_from_;
            if (setup_.probe) {
                type(kProbeKeys);
                probe_typed_ = now;
                probe_chain_ = false;
            }
        }
        break;
    }
    case Phase::leaving:
        if (!left_arena_) {
            if (last_menu_ != std::string::npos && last_menu_ >= key_sent_at_) {
                left_arena_ = true;
                key_pending_ = false;
            } else if (now - key_typed_ > kKeyGiveUpSeconds) {
                // The slash went to a prompt and the E began a chat line: end it.
                press("\r/E", now);
                ++menu_retries_;
            }
            break;
        }
        // A Q typed just as a window opened went to the window; the menu then waits
        // on, quietly. Typing it again is harmless: a program that has gone reads no keys.
        if (key_pending_ &&
            (key_lost(now, "\x01") || (last_prompt_ > key_sent_at_ && menu_waiting(now) &&
                                       now - last_output_ > kRetypeQuitSeconds))) {
            key_pending_ = false;
            ++menu_retries_;
        }
        if (!key_pending_ && menu_waiting(now)) {
            if (before_quit_) {
                before_quit_();
            }
            press("Q", now);
        }
        break;
    default:
        break;
    }
}

void Caller::tick(double now) {
    walk(now);
    if (setup_.probe && phase_ == Phase::arena && now - probe_typed_ > kKeyRetrySeconds) {
        // A pause took the key.
        type(kProbeKeys);
        probe_typed_ = now;
        probe_chain_ = false;
    }
    if (in_flight_ && now - line_typed_ > kLineGiveUpSeconds) {
        in_flight_ = false;
    }
}

bool Caller::say(const std::string& line, double now) {
    if (phase_ != Phase::arena || in_flight_ || setup_.probe) {
        return false;
    }
    type(line + "\r");
    in_flight_ = true;
    line_typed_ = now;
    return true;
}

bool Caller::leave(double now) {
    if (phase_ != Phase::arena && phase_ != Phase::menu) {
        return false;
    }
    const bool in_arena = phase_ == Phase::arena;
    phase_ = Phase::leaving;
    exit_typed_at_ = out_.size();
    left_arena_ = !in_arena;
    if (in_arena) {
        press("/E", now);
    }
    key_pending_ = false;
    left_at_ = std::min(left_at_, now);
    ending_ = Ending::quit;
    return true;
}

void Caller::cut_off(Ending how, double now) {
    if (phase_ == Phase::gone || phase_ == Phase::ended) {
        return;
    }
    ending_ = how;
    left_at_ = std::min(left_at_, now);
    phase_ = Phase::gone;
    switch (how) {
    case Ending::sigterm:
        kill(pid_, SIGTERM);
        break;
    case Ending::sighup:
        kill(pid_, SIGHUP);
        break;
    case Ending::sigkill:
        kill(pid_, SIGKILL);
        break;
    case Ending::hang_up:
        close(master_);
        master_ = -1;
        output_closed_ = true;
        break;
    default:
        break;
    }
}

bool Caller::reap(double now) {
    if (phase_ == Phase::ended) {
        return true;
    }
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got != pid_) {
        return false;
    }
    ended(status, now);
    return true;
}

void Caller::ended(int status, double now) {
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended_at_ = now;
    left_at_ = std::min(left_at_, now);
    phase_ = Phase::ended;
}

void Caller::read_sent(double now, Ledger& ledger) {
    for (;;) {
        const size_t at = out_.find(kSendPrompt, sent_scan_);
        if (at == std::string::npos) {
            if (out_.size() > sent_scan_ + 8) {
                sent_scan_ = out_.size() - 8;
            }
            return;
        }
        const size_t start = skip_escapes(out_, at + std::strlen(kSendPrompt));
        const size_t end = out_.find("\r\n", start);
        if (end == std::string::npos) {
            if (out_.size() - at > kLongestLine) {
                sent_scan_ = at + 1; // never finished: the program went elsewhere
                continue;
            }
            sent_scan_ = at;
            return;
        }
        ledger.sent(setup_.session, out_.substr(start, end - start), now);
        in_flight_ = false;
        sent_scan_ = end + 2;
    }
}

void Caller::read_shown(double now, Ledger& ledger) {
    // Once the arena has read the caller's /E it shows no more chat lines: what
    // follows is the realm menu's, whose windows paint back the rows of chat
    // still on the screen, cell by cell, which no line shown is.
    if (phase_ != Phase::arena && arena_end_ == std::string::npos) {
        arena_end_ = out_.find(kExitEcho, exit_typed_at_);
    }
    for (;;) {
        const size_t at = out_.find(kChatSeparator, shown_scan_);
        if (at != std::string::npos && arena_end_ != std::string::npos && at >= arena_end_) {
            shown_scan_ = arena_end_;
            return;
        }
        if (at == std::string::npos) {
            if (out_.size() > shown_scan_ + 3) {
                shown_scan_ = out_.size() - 3;
            }
            return;
        }
        const size_t handle_end = before_sgr(out_, at);
        const std::string handle = handle_end >= 6 ? out_.substr(handle_end - 6, 6) : "";
        const size_t start = at + std::strlen(kChatSeparator);
        // Ours by the handle, or by a tag under a handle a caller ended up with.
        const size_t mark = out_.find('#', start);
        const bool tagged = out_.compare(start, 3, "~~~") == 0 ||
                            (mark != std::string::npos && mark - start < kLongestLine &&
                             mark < out_.find("\n\r", start));
        if (session_of_handle(handle) == 0 && !tagged) {
            shown_scan_ = at + 1;
            continue;
        }
        const size_t end = out_.find("\n\r", start);
        if (end == std::string::npos || end - start > kLongestLine) {
            if (out_.size() - start <= kLongestLine) {
                shown_scan_ = at;
                return; // the rest of the line is still on its way
            }
            // Something else came in the middle of the line: shown as it came.
            ledger.shown(setup_.session, handle, out_.substr(start, 120), now);
            shown_scan_ = start;
            continue;
        }
        ledger.shown(setup_.session, handle, out_.substr(start, end - start), now);
        shown_scan_ = end + 2;
    }
}

void Caller::read_departures(double now) {
    for (;;) {
        const size_t at = out_.find(kDeparted, departure_scan_);
        if (at == std::string::npos) {
            if (out_.size() > departure_scan_ + 12) {
                departure_scan_ = out_.size() - 12;
            }
            return;
        }
        departure_scan_ = at + 1;
        // "<name> <colour>has departed": back over the colour and the blank.
        size_t end = before_sgr(out_, at);
        if (end == 0 || out_[end - 1] != ' ') {
            continue;
        }
        --end;
        size_t start = end;
        while (start > 0 && out_[start - 1] != '\x1b' &&
               is_printable(static_cast<unsigned char>(out_[start - 1])) && end - start < 80) {
            --start;
        }
        std::string name = out_.substr(start, end - start);
        if (start > 0 && out_[start - 1] == '\x1b') {
            name = without_escapes("\x1b" + name);
        }
        departures_.emplace_back(name, now);
    }
}

void Caller::read_end_notice(double now) {
    size_t longest = 0;
    for (const char* notice : kEndNotices) {
        const size_t at = end_notice_.empty() ? out_.find(notice, end_scan_) : std::string::npos;
        if (at != std::string::npos) {
            end_notice_ = notice;
            // The session is on its way out from here: its departure follows.
            left_at_ = std::min(left_at_, now);
        }
        longest = std::max(longest, std::strlen(notice));
    }
    end_scan_ = out_.size() > longest ? out_.size() - longest : 0;
}

void Caller::read_way_in(double now) {
    for (size_t at = out_.find(kWindowTitle, window_scan_); at != std::string::npos;
         at = out_.find(kWindowTitle, at + 1)) {
        ++windows_;
        window_scan_ = at + 1;
    }
    window_scan_ = std::max(window_scan_, out_.size() > std::strlen(kWindowTitle)
                                              ? out_.size() - std::strlen(kWindowTitle)
                                              : size_t{0});
    if (way_in_.arena_at != kNever) {
        return;
    }
    if (way_in_.test_at == kNever) {
        const size_t test = out_.find(kTestBegins);
        const size_t enq = test == std::string::npos ? test : out_.find(kEnq, test);
        if (enq != std::string::npos) {
            way_in_.test_at = now;
            test_from_ = enq + 1;
        }
    } else if (way_in_.tested_at == kNever && out_.size() > test_from_) {
        way_in_.tested_at = now;
    }
    if (way_in_.menu_at == kNever && last_menu_ != std::string::npos) {
        way_in_.menu_at = now;
    }
}

void Caller::end_way_in(double now) {
    way_in_.arena_at = now;
    const SchedFigures figures = sched_figures(pid_);
    way_in_.cpu_ns = figures.on_cpu_ns;
    way_in_.waiting_ns = figures.waiting_ns;
    way_in_.windows = windows_;
    way_in_.pauses = pauses_;
    way_in_.retries = menu_retries_;
}

void Caller::read_probe(double now) {
    for (;;) {
        const size_t at = out_.find(kProbeAnswer, probe_scan_);
        if (at == std::string::npos) {
            return;
        }
        probe_scan_ = at + std::strlen(kProbeAnswer);
        if (probe_chain_ && probe_seen_ >= 0) {
            passes_.push_back(Pass{now, now - probe_seen_});
        }
        probe_seen_ = now;
        if (phase_ == Phase::arena) {
            type(kProbeKeys);
            probe_typed_ = now;
            probe_chain_ = true;
        }
    }
}

void Caller::trim() {
    const bool in_arena = phase_ == Phase::arena;
    if ((!in_arena && phase_ != Phase::menu) || out_.size() < kTrimAbove) {
        return;
    }
    size_t cut = std::min({prompt_scan_, departure_scan_, window_scan_, end_scan_});
    if (in_arena) {
        cut = std::min({cut, sent_scan_, shown_scan_, probe_scan_});
    }
    cut = cut > kLongestLine * 4 ? cut - kLongestLine * 4 : 0;
    if (cut == 0) {
        return;
    }
    out_.erase(0, cut);
    for (size_t* offset :
         {&prompt_scan_, &last_prompt_, &key_sent_at_, &handle_from_, &arena_from_, &sent_scan_,
          &shown_scan_, &departure_scan_, &probe_scan_, &menu_scan_, &end_scan_, &window_scan_}) {
        *offset = *offset > cut ? *offset - cut : 0;
    }
    // In the arena the last menu drawn is before anything kept; at the menu it is
    // where it was, or before anything kept.
    if (last_menu_ != std::string::npos) {
        last_menu_ = last_menu_ > cut ? last_menu_ - cut : 0;
    }
}

std::string Caller::last_words() const {
    const size_t from = out_.size() > 600 ? out_.size() - 600 : 0;
    std::string plain = without_escapes(out_.substr(from));
    for (char& c : plain) {
        if (!is_printable(static_cast<unsigned char>(c))) {
            c = c == '\n' ? '|' : ' ';
        }
    }
    return plain;
}

} // namespace kelvora::bench
