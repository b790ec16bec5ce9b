// The realm a load run plays in: a LORD directory and a door directory made by
// lordhost in a temporary directory, and what the host game does for each caller
// it seats on a node (INFO.<node> for a remote caller, the warrior marked on line),
// with the means to read back what the visits left.
#pragma once

#include <optional>
#include <string>

#include "igm_sdk/common/types.h"

namespace kelvora::bench {

class LoadRealm {
  public:
    LoadRealm() = default;
    ~LoadRealm(); // the directory goes unless kept
    LoadRealm(const LoadRealm&) = delete;
    LoadRealm& operator=(const LoadRealm&) = delete;

    // Makes the realm: players warriors, nodes nodes, npcs non-player warriors
    // and an inactivity time-out of inactivity_seconds in KELVORA.CFG. False with
    // error set when lordhost failed or the configuration could not be written.
    bool make(const std::string& build_dir, int players, int nodes, int npcs,
              int inactivity_seconds, std::string* error);
    void keep() { keep_ = true; }

    const std::string& root() const { return root_; }
    const std::string& lord_dir() const { return lord_dir_; } // ends in '/'
    std::string program() const { return door_dir_ + "kelvora"; }

    // As LORD before it starts a module: INFO.<node> for account's warrior on a
    // remote line (38400 baud) and the warrior's on-line mark set. INFO.<node> is
    // then dated far back, so that the exit's rewrite of it shows.
    bool seat(int node, int account);

    // Sets the warrior's on_now on disk to a mark that neither LORD nor the program
    // writes: a session's exit then shows by writing its record over it.
    bool mark_unwritten(int account) const;
    static constexpr int kUnwrittenMark = 7;

    std::string plain_name(int account) const;
    std::optional<int> on_now(int account) const;
    bool info_rewritten(int node) const;
    bool exists(const char* stem, int node) const;  // a node file in the door directory
    long size_of(const char* stem, int node) const; // -1 when absent
    bool npcs_made() const;
    // The session header lines in node's door log.
    int log_headers(int node) const;
    // The sessions of node whose ending the log tells, one line each.
    int log_endings(int node) const;

  private:
    bool read_record(int account, unsigned char* bytes) const;
    bool set_on_now(int account, int value, PlayerRecord* rec) const;

    std::string root_;
    std::string lord_dir_;
    std::string door_dir_;
    bool keep_ = false;
};

} // namespace kelvora::bench
