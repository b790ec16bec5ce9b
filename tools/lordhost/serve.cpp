// `lordhost serve`: a visit for a real telnet client (PuTTY, SyncTERM, telnet)
// instead of this terminal. It listens on a TCP port, takes one connection and
// starts the visit as `lordhost run` does, the caller's socket handed to the
// module the way a socket-mode host hands it (KELVORA_SOCKET); afterwards it
// prints what the visit changed here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "args.h"
#include "commands.h"
#include "host_files.h"
#include "run_visit.h"

namespace kelvora::lordhost {

namespace {

constexpr int kDefaultPort = 2323;
constexpr const char* kUsage =
    "usage: lordhost serve <lord-dir> <door-dir> <node> [--port P] [--all]\n"
    "  listens on the loopback (every address with --all), port 2323 unless P\n";

// A listening socket on port, the loopback only unless every_address; -1 when
// it cannot be had.
int listen_on(int port, bool every_address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(every_address ? INADDR_ANY : INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int command_serve(const std::vector<std::string>& words) {
    Args args;
    std::string error;
    int port = kDefaultPort;
    if (!parse_args(words, {"--port"}, {"--all"}, args, error) || args.positional.size() != 3 ||
        !option_number(args, "--port", kDefaultPort, 1, 65535, port, error)) {
        std::fprintf(stderr, "%s%s%s", error.c_str(), error.empty() ? "" : "\n", kUsage);
        return 2;
    }
    const bool every_address = args.switches.count("--all") != 0;
    const int listener = listen_on(port, every_address);
    if (listener < 0) {
        std::fprintf(stderr, "lordhost serve: port %d: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::printf("Waiting for a caller on %s port %d (telnet %s %d)...\n",
                every_address ? "every address," : "127.0.0.1", port, "127.0.0.1", port);
    std::fflush(stdout);
    sockaddr_in peer = {};
    socklen_t peer_size = sizeof peer;
    int caller;
    do {
        caller = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peer_size);
    } while (caller < 0 && errno == EINTR);
    close(listener); // one caller, one visit
    if (caller < 0) {
        std::fprintf(stderr, "lordhost serve: %s\n", std::strerror(errno));
        return 1;
    }
    char peer_text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, peer_text, sizeof peer_text);
    std::printf("Caller from %s:%d; the visit runs on node %s.\n", peer_text, ntohs(peer.sin_port),
                args.positional[2].c_str());
    std::fflush(stdout);
    // Inherited by the module (accept gives no close-on-exec), named to it.
    setenv("KELVORA_SOCKET", std::to_string(caller).c_str(), 1);
    const int status = run_visit(absolute_dir(args.positional[0]), absolute_dir(args.positional[1]),
                                 args.positional[2]);
    unsetenv("KELVORA_SOCKET");
    close(caller);
    return status;
}

} // namespace kelvora::lordhost
