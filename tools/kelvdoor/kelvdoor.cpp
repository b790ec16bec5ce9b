// kelvdoor, the door launcher for Linux boards: reads the board's drop file,
// finds the caller's LORD warrior, and unless a live visit holds the node,
// writes INFO.<node> the way LORD would and becomes `kelvora <node> <lord-dir>/`
// on the caller's connection. Every refusal ends with status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drop_file.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/presence.h"
#include "info_file.h"
#include "platform/paths.h"
#include "realm_dir.h"
#include "warrior_lookup.h"

using namespace kelvora::kelvdoor;
using kelvora::kProgramName;
using kelvora::node_holder;
using kelvora::node_in_use_line;

namespace {

constexpr const char* kUsage = "usage: kelvdoor [--node N] [--alias] <drop-file> <lord-dir>\n";
constexpr const char* kNoWarrior =
    "\r\nYou have no warrior in L.O.R.D. yet: play L.O.R.D. first, then come back here.\r\n";

struct Options {
    std::string drop_path;
    std::string lord_dir;
    std::optional<int> node;
    NameMode names = NameMode::real_name;
};

bool parse_options(int argc, char** argv, Options* options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--node" && i + 1 < argc) {
            char* end = nullptr;
            const long node = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || end == argv[i]) {
                return false;
            }
            options->node = static_cast<int>(node < INT_MIN || node > INT_MAX ? 0 : node);
        } else if (word == "--alias") {
            options->names = NameMode::alias;
        } else if (word.rfind("--", 0) == 0) {
            return false;
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2 || positional[0].empty() || positional[1].empty()) {
        return false;
    }
    options->drop_path = positional[0];
    options->lord_dir = with_trailing_separator(positional[1]);
    return true;
}

bool is_socket(int fd) {
    struct stat info = {};
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Sends text to the caller: over the handed-over socket, else standard output.
void tell_caller(const DropFile& drop, const char* text) {
    const int fd = drop.link == CallerLink::socket ? drop.socket : STDOUT_FILENO;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t sent = write(fd, text, left);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        text += sent;
        left -= static_cast<size_t>(sent);
    }
}

bool is_file(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// kelvora beside kelvdoor: in the directory of the path kelvdoor was started
// by, which keeps a door directory of links its own; when there is none there
// and that path is a link (as in bin/), beside the file the link leads to.
std::string find_kelvora(const char* argv0) {
    const std::string beside = program_directory(argv0) + "kelvora";
    if (is_file(beside)) {
        return beside;
    }
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return "";
    }
    exe[length] = '\0';
    const std::string real(exe);
    const std::string linked = real.substr(0, real.rfind('/') + 1) + "kelvora";
    return is_file(linked) ? linked : "";
}

int fail(const char* format, const std::string& what, const std::string& why = "") {
    std::fprintf(stderr, format, what.c_str(), why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string error;
    const std::optional<std::string> drop_path = find_drop_file(options.drop_path, &error);
    DropFile drop;
    if (!drop_path || !read_drop_file(*drop_path, &drop, &error)) {
        return fail("kelvdoor: cannot read the drop file %s: %s\n",
                    drop_path.value_or(options.drop_path), error);
    }
    if (!options.node && drop.node_line && !drop.node) {
        // Taken as node 1 it would hand the caller another line's files.
        return fail("kelvdoor: the drop file's node line (line %s) reads \"%s\", not a node "
                    "from 1 to 9999; give the node with --node\n",
                    std::to_string(node_line_number(drop.kind)), *drop.node_line);
    }
    const int node_number = options.node ? *options.node : drop.node.value_or(1);
    const std::string node = std::to_string(node_number);
    if (!is_valid_node_text(node.c_str())) {
        return fail("kelvdoor: node %s is not a node from 1 to 9999%s\n", node);
    }
    if (drop.link == CallerLink::socket && !is_socket(drop.socket)) {
        // Some boards write comm type 2 and their own socket's number but run
        // the door on a terminal; the caller is then on standard input and output.
        drop.link = CallerLink::remote;
    }

    FoundWarrior warrior;
    switch (find_warrior(options.lord_dir, drop.real_name, drop.alias, options.names, &warrior)) {
    case LookupResult::no_player_file:
        return fail("kelvdoor: cannot read PLAYER.DAT in %s%s\n", options.lord_dir);
    case LookupResult::not_found:
        // A refusal, not a visit: the board's log tells them apart by the status.
        tell_caller(drop, kNoWarrior);
        return 1;
    case LookupResult::found:
        break;
    }

    const std::string kelvora = find_kelvora(argv[0]);
    if (kelvora.empty()) {
        return fail("kelvdoor: kelvora is not beside %s%s\n", program_directory(argv[0]));
    }
    // A node is one caller's: INFO.<node> of a visit still live is not written over.
    const std::optional<std::string> holder =
        node_holder(realm_dir(program_directory(kelvora.c_str())), node_number, kProgramName);
    if (holder) {
        const std::string line = node_in_use_line(node_number, *holder);
        tell_caller(drop, ("\r\n" + line + "\r\n").c_str());
        return fail("kelvdoor: %s INFO.%s is left as it is.\n", line, node);
    }
    const std::string path = info_path(options.lord_dir, node);
    if (!write_info_file(path, info_lines(drop, warrior.account, read_info_file(path)))) {
        return fail("kelvdoor: cannot write %s: %s\n", path, std::strerror(errno));
    }

    if (drop.link == CallerLink::socket) {
        setenv("KELVORA_SOCKET", std::to_string(drop.socket).c_str(), 1);
    } else {
        unsetenv("KELVORA_SOCKET");
    }
    std::vector<char*> args = {const_cast<char*>(kelvora.c_str()), const_cast<char*>(node.c_str()),
                               const_cast<char*>(options.lord_dir.c_str()), nullptr};
    execv(kelvora.c_str(), args.data());
    return fail("kelvdoor: cannot start %s: %s\n", kelvora, std::strerror(errno));
}
