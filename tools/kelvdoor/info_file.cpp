// Composing INFO.<node>: a table of the fourteen lines, each with what the drop
// file gives for it and the default where neither the drop file nor the node's
// earlier INFO.<node> has anything.
#include "info_file.h"

#include <cstdlib>
#include <sstream>

#include "igm_sdk/config/replace_file.h"
#include "platform/paths.h"
#include "whole_file.h"

namespace kelvora::kelvdoor {

namespace {

constexpr long kRemoteBaud = 38400;
// Sizes kInfoLayout and bounds the loop in info_lines. If it grows without a new entry in the
// table, that entry's from_drop is a null pointer and info_lines calls it.
constexpr int kInfoLines = 14;

std::string graphics_line(Graphics graphics) {
    return graphics == Graphics::rip ? "5" : graphics == Graphics::ansi ? "3" : "1";
}

// A name without a blank comes back whole, since find then gives npos; a name that starts with a
// blank gives an empty word.
std::string first_word(const std::string& name) {
    return name.substr(0, name.find(' '));
}

// The rest begins past the whole run of blanks after the first word, so "Ann Lee Roy" gives "Lee
// Roy". A single word, or one followed only by blanks, gives an empty string.
std::string after_first_word(const std::string& name) {
    const size_t blank = name.find(' ');
    if (blank == std::string::npos) {
        return "";
    }
    const size_t rest = name.find_first_not_of(' ', blank);
    return rest == std::string::npos ? "" : name.substr(rest);
}

// A local caller gets 0 whatever rate the drop file holds, because the link decides and not the
// number; for other callers a rate of zero or less counts as missing.
long baud_of(const DropFile& drop) {
    if (drop.link == CallerLink::local) {
        return 0;
    }
    return drop.baud > 0 ? drop.baud : kRemoteBaud;
}

// What the drop file says for a line; nullopt when it says nothing.
using FromDrop = std::optional<std::string> (*)(const DropFile& drop, int account);

std::optional<std::string> account_line(const DropFile&, int account) {
    return std::to_string(account);
}
std::optional<std::string> graphics_level(const DropFile& drop, int) {
    if (!drop.graphics) {
        return std::nullopt;
    }
    return graphics_line(*drop.graphics);
}
std::optional<std::string> rip_line(const DropFile& drop, int) {
    if (!drop.graphics) {
        return std::nullopt;
    }
    return std::string(*drop.graphics == Graphics::rip ? "RIP YES" : "RIP NO");
}
std::optional<std::string> minutes_line(const DropFile& drop, int) {
    if (!drop.minutes) {
        return std::nullopt;
    }
    return std::to_string(*drop.minutes);
}
std::optional<std::string> alias_line(const DropFile& drop, int) {
    return drop.alias.empty() ? drop.real_name : drop.alias;
}
const std::string& user_name(const DropFile& drop) {
    return drop.real_name.empty() ? drop.alias : drop.real_name;
}
std::optional<std::string> first_name_line(const DropFile& drop, int) {
    return first_word(user_name(drop));
}
std::optional<std::string> last_name_line(const DropFile& drop, int) {
    return after_first_word(user_name(drop));
}
std::optional<std::string> port_line(const DropFile& drop, int) {
    return std::string(1, drop.port_digit);
}
std::optional<std::string> baud_line(const DropFile& drop, int) {
    return std::to_string(baud_of(drop));
}
std::optional<std::string> locked_baud_line(const DropFile& drop, int) {
    if (drop.link == CallerLink::local) {
        return "0";
    }
    return std::to_string(drop.locked_baud ? *drop.locked_baud : baud_of(drop));
}
std::optional<std::string> says_nothing(const DropFile&, int) {
    return std::nullopt;
}

struct InfoLine {
    FromDrop from_drop;
    const char* fallback;
};

// Line n of INFO.<node> is kInfoLayout[n - 1].
const InfoLine kInfoLayout[kInfoLines] = {
    {account_line, "0"},     {graphics_level, "3"},
    {rip_line, "RIP NO"},    {says_nothing, "FAIRY NO"},
    {minutes_line, "60"},    {alias_line, ""},
    {first_name_line, ""},   {last_name_line, ""},
    {port_line, "0"},        {baud_line, "0"},
    {locked_baud_line, "0"}, {says_nothing, "FOSSIL"},
    {says_nothing, ""},      {says_nothing, "CLEAN MODE OFF"},
};

} // namespace

std::vector<std::string> info_lines(const DropFile& drop, int account,
                                    const std::optional<std::vector<std::string>>& existing) {
    // The node's last caller may have been someone else: a fairy or a status
    // line is only carried over for the same warrior.
    const bool same_warrior =
        existing && !existing->empty() &&
        std::strtol((*existing)[0].c_str(), nullptr, 10) == account &&
        (*existing)[0].find_first_not_of("0123456789 \t") == std::string::npos;
    std::vector<std::string> lines;
    for (int n = 0; n < kInfoLines; ++n) {
        const std::optional<std::string> given = kInfoLayout[n].from_drop(drop, account);
        if (given) {
            lines.push_back(*given);
        } else if (same_warrior && static_cast<size_t>(n) < existing->size()) {
            lines.push_back((*existing)[static_cast<size_t>(n)]);
        } else {
            lines.push_back(kInfoLayout[n].fallback);
        }
    }
    return lines;
}

std::string info_path(const std::string& lord_dir, const std::string& node) {
    return find_host_file(with_trailing_separator(lord_dir), "INFO." + node);
}

std::optional<std::vector<std::string>> read_info_file(const std::string& path) {
    // Fourteen lines of LORD's; nothing near this long is one.
    constexpr size_t kLongestInfoFile = 64 * 1024;
    std::string text;
    bool whole = false;
    std::string error;
    if (!read_file_start(path, kLongestInfoFile, &text, &whole, &error)) {
        return std::nullopt;
    }
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    // The count is tested before getline, so reading stops at fourteen lines and whatever follows
    // is dropped. A file with fewer lines gives a shorter vector, which info_lines allows for.
    while (lines.size() < kInfoLines && std::getline(in, line)) {
        // getline strips only the line feed, and a carriage return left here would be carried into
        // the new file by info_lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool write_info_file(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return replace_file(path, text.data(), text.size());
}

} // namespace kelvora::kelvdoor
