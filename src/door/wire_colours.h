// The colours a BBS caller's screen assumes, made explicit on the wire: a reset
// (SGR 0, or an empty SGR) and the default colours (SGR 39, 49) leave a terminal
// in its own default colours, black on white on some; they go out as white on
// black, which is what the screen model takes them for. Pure, so it is tested and
// fuzzed apart from the link.
#pragma once

#include <cstddef>
#include <string>

class WireColours {
  public:
    // Appends size bytes to out with every SGR sequence made explicit: after its
    // last reset come white (SGR 37) and black (40), each unless the sequence goes
    // on to set that colour itself, and 39 and 49 become 37 and 40. Other bytes, other sequences
    // and SGR sequences the screen model would read differently (private ones, more than 16
    // parameters or 32 bytes of them, characters other than digits and ';') pass unchanged. A
    // sequence cut between two calls is held until it ends.
    void feed(const char* bytes, size_t size, std::string& out);

  private:
    void finish_sgr(std::string& out);

    enum class State { text, escape, csi };
    State state_ = State::text;
    std::string held_; // the sequence so far, from its ESC
};
