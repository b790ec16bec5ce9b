// The unprivileged user a board runs its door sessions as. Tests run as root on
// the build machines switch a child process to nobody (or, where this machine
// has no nobody, to a user id no file belongs to); run by anyone else, the tests
// are already unprivileged and the child stays who it is.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

struct BoardUser {
    uid_t uid;
    gid_t gid;
};

inline BoardUser board_user() {
    if (geteuid() != 0) {
        return {geteuid(), getegid()};
    }
    const passwd* nobody = getpwnam("nobody");
    return nobody != nullptr ? BoardUser{nobody->pw_uid, nobody->pw_gid} : BoardUser{65534, 65534};
}

// In a child before it does a session's work (or execs the program): becomes the
// board's user for good. False when the switch did not take.
inline bool become_board_user() {
    if (geteuid() != 0) {
        return true;
    }
    const BoardUser user = board_user();
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0 &&
           geteuid() == user.uid && setuid(0) != 0;
}
