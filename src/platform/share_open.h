// DOS share modes on POSIX: "shared read, deny writers" is an open-file-description
// read lock on the whole file, "exclusive" a write lock; both are taken without
// waiting, so a conflict is the "access denied" that the openers retry. After the
// lock is held the path is checked to still name the locked file (another node may
// have renamed or removed it meanwhile); if not, the file is opened again.
#pragma once

#include <string>

#include "platform/regular_file.h"

enum class ShareMode { deny_write, deny_all };
// not_a_file: a FIFO, device or directory, or a symbolic link (never followed),
// stands where the file belongs; refusal_of (regular_file.h) tells which.
enum class ShareOpenStatus { ok, denied, failed, not_a_file };

// Opens path with open(2) flags (O_CREAT, O_APPEND, O_RDWR...; O_TRUNC is applied
// only once the lock is held, as cutting at the open would cut a file another
// node holds) and takes the lock for mode. Only a regular file is opened, never
// through a link, and the open never blocks (see open_regular_file). Returns the
// descriptor, or -1 with
// status denied (held by another node), not_a_file, or failed (any other error,
// errno kept).
// Under links (see regular_file.h) a link of the user or root may lead to the file.
int share_open(const char* path, int flags, ShareMode mode, ShareOpenStatus* status,
               Links links = Links::refused);

enum class TakeStatus { taken, busy, absent, failed };

// Takes a queue file away from its senders: locks from exclusively without
// waiting and renames it to to while holding the lock, so no append can be in
// flight. busy when a sender holds it (the queue stays for the next poll). What
// is not a regular file (a link among them) is renamed without being opened, for
// the reader to refuse.
TakeStatus take_by_rename(const char* from, const char* to);

// True when something stands at path: a file, or a link even when it dangles
// (lstat), so that a link is refused by the open that follows and not taken for
// a missing file that may be created.
bool file_exists(const char* path);

// Creates path anew (O_EXCL: it must not exist) for reading and writing, takes
// the lock for mode and checks the path still names the file. Returns the
// close-on-exec descriptor, or -1 with status denied (the file was removed or
// locked by another node before it could be held: try again) or failed (errno
// kept; EEXIST when path already names a file).
int share_create(const char* path, ShareMode mode, ShareOpenStatus* status);

enum class LockProbe { held, free, unknown };

// Whether any lock is held on fd's file through another open file description
// (F_OFD_GETLK for a whole-file write lock): held, free, or unknown when the
// file system cannot tell. Takes no lock itself, so probing disturbs nobody;
// fd may be read-only.
LockProbe probe_lock(int fd);

// Whether path itself, not through a link, still names the file open on fd (same
// device and inode).
bool path_names_file(const char* path, int fd);

// --- For tests -----------------------------------------------------------------

// Runs hook once, inside the next share_open, between its open(2) and its lock:
// where another node's rename or removal can fall.
void share_open_after_next_open(void (*hook)());
