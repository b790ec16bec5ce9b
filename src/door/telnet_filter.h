// The telnet side of a socket link: commands taken out of what the caller sends
// and answered the way a BBS answers them, and what goes back escaped for the
// stream (0xFF doubled, and a bare CR made CR NUL until BINARY holds). Options
// are negotiated by the Q method (RFC 1143): each side of each option is NO, YES,
// WANTNO or WANTYES, with a queued opposite request, so that a client that
// follows the rules cannot start a negotiation loop, and one that does not is
// answered a few times for each option and then no more. Pure (no I/O), so it is
// tested and fuzzed apart from any socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace telnet {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;

// Options.
constexpr unsigned char kBinary = 0;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSga = 3; // suppress go-ahead
constexpr unsigned char kTtype = 24;
constexpr unsigned char kNaws = 31;

} // namespace telnet

class TelnetFilter {
  public:
    // One side of one option.
    enum class Side : uint8_t { no, yes, want_no, want_yes };

    // What a BBS offers as the connection starts: WILL ECHO, WILL SGA and DO SGA,
    // so that a client leaves line mode and its local echo, and WILL BINARY and DO
    // BINARY, for the 8-bit CP437 (or UTF-8) both ways. Returns the bytes to send.
    // Where the board already negotiated, a client that follows the rules answers
    // nothing new. A client may refuse any of them and still play.
    std::string start();

    // The bytes as they go on the stream: each 0xFF doubled; and while the
    // toolkit's side is not in BINARY (refused, or not yet agreed), every CR not
    // followed by LF in bytes gets a NUL after it, as the plain network terminal
    // wants a carriage return without a line feed written (so "\n\r" goes out as
    // LF CR NUL; a CR that ends bytes goes out as CR NUL, LF or not after it). The
    // 8-bit characters go out as they are in both modes: BBS clients that refuse
    // BINARY still show them, and a 7-bit rendering would be no art at all.
    std::string escape(const unsigned char* bytes, size_t size) const;

    // Removes telnet commands from size bytes in place and returns how many data
    // bytes are left at the front of bytes (IAC IAC is one 0xFF). Answers to the
    // client's commands are appended to replies: at most one per change of state,
    // and at most a few for each side of each option.
    // A command split between two calls is carried over to the next one.
    size_t filter(unsigned char* bytes, size_t size, std::string& replies);

    // A request of the toolkit's own to enable or disable option on its side ("us")
    // or the client's ("him"); the command to send, if any, is appended to out.
    // start() makes its offers with them.
    void ask_us(unsigned char option, bool enable, std::string& out);
    void ask_him(unsigned char option, bool enable, std::string& out);

    // The state of an option on this side ("us": the toolkit does it) and on the
    // client's ("him").
    Side us(unsigned char option) const { return options_[option].us; }
    Side him(unsigned char option) const { return options_[option].him; }

    // What the client told of its terminal: 0 and "" until it did.
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const std::string& terminal_type() const { return terminal_type_; }
    // True once after the window size or the terminal type was told anew.
    bool take_news();

  private:
    struct Option {
        Side us = Side::no;
        Side him = Side::no;
        bool us_queued = false; // the opposite of what is being asked is wanted next
        bool him_queued = false;
        uint8_t us_answers = 0; // answers given to the client's word, for each side
        uint8_t him_answers = 0;
    };
    enum class State { data, command, option, subnegotiation, subnegotiation_iac };

    void receive(unsigned char verb, unsigned char option, std::string& replies);
    void him_enabled(unsigned char option, std::string& replies);
    void subnegotiation_ended();

    Option options_[256];
    State state_ = State::data;
    unsigned char verb_ = 0;
    std::string subnegotiation_;
    bool subnegotiation_overflow_ = false;
    int columns_ = 0;
    int rows_ = 0;
    std::string terminal_type_;
    bool news_ = false;
};
