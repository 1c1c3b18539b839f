// Appending a text to the output file under the end-of-text mark rule, safely
// against other runs, crashes and failing system calls (docs/robustness.md,
// "The output file under concurrency, crashes and faults").
//
// - While a run has a regular output file open it holds an exclusive lock on
//   it, both an open-file-description record lock (fcntl F_OFD_SETLK, whole
//   file) and a flock lock, so that any program that asks for either kind of
//   lock waits. A run that finds the file locked says so through onWait and
//   gives up after kLockWaitSeconds.
// - Whole or nothing: a new file is written and made durable under no name,
//   then given its name at once (O_TMPFILE and linkat). Before an existing
//   file is changed, its old length and the bytes the report replaces are kept
//   durably in a rollback journal beside it (JournalPath); the journal is
//   removed once the report is durable. A run, or RecoverFile, that finds a
//   journal puts the file back first, when the journal is trusted (a regular
//   file of this user, the file's owner or root), whole (CRC-64) and written
//   for this very file; otherwise it fails and leaves both alone, except for
//   the journal of an earlier file with the same inode, which it removes.
// - Every failure raises EInOutError naming the file and the cause, with the
//   file as it was (or, when putting it back failed too, recoverable from the
//   journal, which the message says).
#pragma once

#include <string>

#include "base/Notices.h"

namespace vantrel {

// How long a run waits for another run's lock before it gives up.
constexpr int kLockWaitSeconds = 10;

// The rollback journal kept while the output file is changed: in the folder
// that holds the file (symbolic links resolved), named from the file's inode,
// so that every hard link in that folder finds the same journal:
// "vantrel-journal-<inode>". Raises EInOutError when nothing has the name.
std::string JournalPath(const std::string& path);

// Appends text to the file at path, creating the file when it does not
// exist. When a byte 26 (end-of-text mark) stands among the last 128 bytes,
// the text replaces the first such byte and everything after it. A FIFO with
// a reader and a device are written to plainly. On any failure the file is
// left as it was (a file created here does not appear) and EInOutError is
// raised; so is it for a file of a pseudo file system such as /proc or /sys,
// before anything is written.
void AppendToFile(const std::string& path, const std::string& text, const WaitNotice& onWait = {},
                  const WarningNotice& onWarning = {});

// Puts the file at path back as it was before an interrupted run, when a
// journal says it has to, and removes the journal. Returns what was done, as
// a line for the user. Raises EInOutError on failure, and when the journal
// cannot be used (another user's, damaged, not a regular file, written before
// another program changed the file), leaving the file and the journal alone.
std::string RecoverFile(const std::string& path, const WaitNotice& onWait = {});

}  // namespace vantrel
