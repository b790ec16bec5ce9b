// The telnet side of a socket link: commands taken out of what the caller sends,
// and the data byte 0xFF doubled in what goes back. Pure, so it is tested and
// fuzzed apart from any socket.
#pragma once

#include <cstddef>
#include <string>

class TelnetFilter {
  public:
    // Removes telnet commands from size bytes in place and returns how many data
    // bytes are left at the front of bytes. IAC IAC is one 0xFF; WILL/WONT/DO/DONT
    // with their option, SB ... IAC SE and every other two-byte command vanish. A
    // command split between two calls is carried over to the next one.
    size_t filter(unsigned char* bytes, size_t size);

  private:
    enum class State { data, command, option, subnegotiation, subnegotiation_iac };
    State state_ = State::data;
};

// The bytes as they go on a telnet stream: each 0xFF doubled.
std::string telnet_escape(const unsigned char* bytes, size_t size);
