// The two openers every shared data file goes through. Another node holding a file
// is "access denied": the openers retry at once, waiting 50 ms after every tenth
// failure, 80 retries at most (about 400 ms of waiting), and report long
// collisions and refusals on the caller's screen.
#pragma once

#include <cstdio>

#include "platform/share_open.h"

namespace kelvora {

// gopen flags.
constexpr int kOpenBinary = 0x01;
constexpr int kOpenText = 0x02;
constexpr int kOpenAppend = 0x04; // every write goes to the end of the file
// A missing file is not created: nullptr at once, without a message. For files
// another node may remove at any moment, where a created empty file would be a ghost.
constexpr int kOpenExisting = 0x08;
// A symbolic link in the file's place is followed when it belongs to the user
// running the program or to root: for the sysop's files the sessions only read,
// which an installation may link from elsewhere. Without it a link is refused.
constexpr int kOpenSysopLinks = 0x10;

// gopen types.
constexpr int kSharedRead = 1; // read; others may read, not write
constexpr int kExclusive = 16; // read and write; nobody else

// Opens path (creating it empty when missing) with the sharing of type and wraps
// it in a stream ("rb" for kSharedRead, "r+b" otherwise; appends go to the end).
// After more than 40 failed attempts a success prints "OPEN COLLISION - File: %s
// Count: %d"; a final refusal prints "GOPEN: ACCESS DENIED". nullptr on failure
// (at once, without a message, for errors other than a held file, and for a
// FIFO, device or directory in the file's place, which is never opened in a way
// that could block, or a symbolic link, which is never followed: refusal_of
// tells the caller which, for its report).
FILE* gopen(const char* path, int flags, int type);

// Opens a stream by mode text with the sharing share. A missing file opened with
// "r+b"/"r+t" is created: the mode text is changed in place to "w+b"/"w+t". "w"
// modes truncate only once the lock is held. After 81 failed attempts prints "FILE
// OPEN: ACCESS DENIED" and returns nullptr. A FIFO, device, directory or
// symbolic link (one links does not let it follow) in the file's place is
// refused at once, without a message.
FILE* myopen(const char* path, char* mode, ShareMode share, Links links = Links::refused);

// The size of the file open on stream, as fstat gives it now (-1 when unknown):
// the most a reader of the file reads.
long stream_size(FILE* stream);

// --- For tests -----------------------------------------------------------------

// The next count open attempts of gopen and myopen fail as though another node
// held the file, without touching it; lets a test reach any retry count at once.
void shared_file_fail_next_attempts(int count);

} // namespace kelvora
