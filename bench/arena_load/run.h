// One load run: a realm, a band of non-player warriors made beforehand, callers
// seated on their nodes and walked into the arena, an idle spell and a chatting
// spell (with callers cut off and new ones arriving, in a fault run), everybody
// leaving, and the report of what the ledger, the processes and the files show.
#pragma once

#include <string>

namespace kelvora::bench {

struct RunOptions {
    std::string build_dir;
    int callers = 16;         // the probe included
    int nodes = 16;           // configured in KELVORA.CFG
    double idle_seconds = 10; // all in the arena, nobody chatting
    double chat_seconds = 60;
    double interval_seconds = 5; // between one caller's lines, on average
    double window_seconds = 3;   // how soon a line must have been shown
    bool faults = false;
    double fault_every_seconds = 1.5; // on average
    // A board as it is busy: of the callers, menu_callers sit at the realm menu
    // (the rest, the probe among them, chat in the arena), and while they chat one
    // caller leaves and a newcomer arrives every churn_every_seconds on average.
    int menu_callers = 0;
    double churn_every_seconds = 0; // 0: nobody comes or goes
    unsigned seed = 1;
    int npcs = 10;
    int inactivity_seconds = 0; // the realm's InactivityTimeout; 0: fitted to the run
    bool keep_realm = false;
};

struct RunVerdict {
    bool completed = false;  // the run could be carried out at all
    bool lines = false;      // 0 lost, doubled, torn, reordered
    bool delay = false;      // delivery p99 within 1.1 arena passes
    bool cpu = false;        // idle arena at most 0.15 % of a core per node
    bool memory = false;     // resident under 4 MiB per node
    bool exits = false;      // every session that ended went through the exit path
    int killed = 0;          // sessions ended by SIGKILL, which no exit path can follow
    bool stale_gone = false; // their presence and INCHAT files removed by the others
};

// The longest the run may take, in seconds: its phases' bounds added up.
double run_bound_seconds(const RunOptions& options);

// Carries the run out and prints its report.
RunVerdict run_arena_load(const RunOptions& options);

} // namespace kelvora::bench
