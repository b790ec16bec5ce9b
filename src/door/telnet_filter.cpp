// The telnet command filter's states and the output escaping of 0xFF.
#include "door/telnet_filter.h"

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;

} // namespace

size_t TelnetFilter::filter(unsigned char* bytes, size_t size) {
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        switch (state_) {
        case State::data:
            if (b == kIac) {
                state_ = State::command;
            } else {
                bytes[kept++] = b;
            }
            break;
        case State::command:
            if (b == kIac) {
                bytes[kept++] = kIac;
                state_ = State::data;
            } else if (b >= kWill && b <= kDont) {
                state_ = State::option;
            } else if (b == kSb) {
                state_ = State::subnegotiation;
            } else {
                state_ = State::data; // NOP, GA, AYT...: nothing for the game
            }
            break;
        case State::option:
            state_ = State::data;
            break;
        case State::subnegotiation:
            if (b == kIac) {
                state_ = State::subnegotiation_iac;
            }
            break;
        case State::subnegotiation_iac:
            // IAC SE ends it; IAC IAC is a data byte inside it.
            state_ = b == kSe ? State::data : State::subnegotiation;
            break;
        }
    }
    return kept;
}

std::string telnet_escape(const unsigned char* bytes, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<char>(bytes[i]));
        if (bytes[i] == kIac) {
            out.push_back(static_cast<char>(kIac));
        }
    }
    return out;
}
