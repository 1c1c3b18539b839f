// Appending to the output file on POSIX systems (Linux): the lock, the
// journal kept beside the file and the new file made under no name.
#ifndef _WIN32  // Windows: AppendFile_windows.cpp (a build of every source file, as R's, takes one)

#include "report/AppendFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/Errors.h"
#include "base/FileDescriptor.h"
#include "base/Shown.h"
#include "base/StopRequest.h"
#include "base/TextMarks.h"
#include "report/Journal.h"
#include "report/LockWait.h"

namespace vantrel {
namespace {

// configfs has no name in <linux/magic.h>.
constexpr unsigned long kConfigFsMagic = 0x62656570;
// How many times the path may change under a run before it gives up.
constexpr int kAttempts = 1000;

std::string Cause(int code) { return std::strerror(code); }

[[noreturn]] void Raise(const std::string& what, const std::string& path, const std::string& cause) {
  throw EInOutError(what + " " + ShownPath(path) + ": " + cause);
}

[[noreturn]] void RaiseInOut(const std::string& what, const std::string& path, int code) {
  Raise(what, path, Cause(code));
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the names in folder durable: a new, renamed or removed file.
bool SyncFolder(const std::string& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.IsOpen() && ::fsync(dir.Get()) == 0 && dir.Close();
}

// --- The lock -----------------------------------------------------------------

enum class LockTry { Taken, Busy, Failed };

// Both kinds of lock that programs ask for on Linux: a whole-file record lock
// owned by the open file description (it conflicts with fcntl and lockf locks
// of other programs, also on NFS) and a flock lock (it conflicts with flock
// and flock(1)). Both belong to the open file description: they last until
// its last descriptor is closed, and vanish when the process dies.
LockTry TryLock(int fd) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    return errno == EAGAIN || errno == EACCES ? LockTry::Busy : LockTry::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    range.l_type = F_UNLCK;
    ::fcntl(fd, F_OFD_SETLK, &range);
    errno = code;
    return code == EWOULDBLOCK ? LockTry::Busy : LockTry::Failed;
  }
  return LockTry::Taken;
}

void LockWaiting(int fd, const std::string& path, Notices& notices) {
  WaitForLock(
      [&] {
        switch (TryLock(fd)) {
          case LockTry::Taken: return true;
          case LockTry::Busy: return false;
          case LockTry::Failed: break;
        }
        RaiseInOut("Cannot lock the output file", path, errno);
      },
      path, notices);
}

// Whether path still names the file open on fd: another run may have removed
// or replaced it while this one waited for the lock.
bool NamesTheFile(const std::string& path, int fd) {
  struct stat named, held;
  if (::fstat(fd, &held) != 0) RaiseInOut("Cannot open the output file", path, errno);
  if (::stat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return false;
    RaiseInOut("Cannot open the output file", path, errno);
  }
  return named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// --- The rollback journal -------------------------------------------------------

// The file's birth time as "seconds.nanoseconds", or "unknown" where the file
// system keeps none.
std::string BornOf(int fd) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0) {
    return "unknown";
  }
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%09u", static_cast<long long>(info.stx_btime.tv_sec),
                info.stx_btime.tv_nsec);
  return text;
}

// The journal of the file with this inode, in the folder that holds it.
std::string JournalIn(const std::string& folder, ino_t inode) {
  return (folder == "/" ? "" : folder) + "/" + kJournalPrefix + std::to_string(inode);
}

// The folder that holds the file path names, symbolic links resolved.
std::string FolderOf(const std::string& path) {
  std::string named = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    named = resolved;
    std::free(resolved);
  }
  return Folder(named);
}

// Removes a journal left for an inode that this run has just been given for
// a new file: it belonged to a file that no longer exists.
void RemoveStaleJournal(const std::string& folder, ino_t inode) {
  const std::string journalPath = JournalIn(folder, inode);
  if (::unlink(journalPath.c_str()) != 0 && errno != ENOENT) {
    RaiseInOut("Cannot remove the stale journal", journalPath, errno);
  }
}

// Writes the journal and makes it durable, file and name: it appears whole
// or not at all (written under no name, then linked), so a journal found
// later whose sum does not match is damaged, never incomplete. On failure
// removes what it wrote and raises: the output file has not been touched.
// False, and nothing done, where no file can be made beside the output (a
// folder that this user cannot write to, a file reached through
// /proc/self/fd): the report is then written without a journal.
bool WriteJournal(const std::string& journalPath, const Journal& journal, mode_t mode) {
  auto cannotMake = [](int code) {
    return code == EACCES || code == EPERM || code == EROFS || code == ENOENT || code == ENOTDIR;
  };
  const mode_t journalMode = (mode & 0666) | 0600;
  const std::string folder = Folder(journalPath);
  FileDescriptor out(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, journalMode));
  // Where the folder cannot hold a file without a name, the journal is made
  // in place; a run stopped while writing it leaves one that the next run
  // reports as damaged.
  const bool nameless = out.IsOpen() || !(errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
  if (!nameless) {
    out = FileDescriptor(::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                journalMode));
  }
  if (!out.IsOpen()) {
    if (cannotMake(errno)) return false;
    RaiseInOut("Cannot write the journal", journalPath, errno);
  }
  if (WriteAll(out.Get(), JournalText(journal), 0) && ::fsync(out.Get()) == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(out.Get());
    if (nameless && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, journalPath.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return false;
      RaiseInOut("Cannot write the journal", journalPath, errno);
    }
    if (out.Close() && SyncFolder(folder)) return true;
  }
  const int code = errno;
  out = FileDescriptor();
  ::unlink(journalPath.c_str());  // a journal left anyway puts back what is there: harmless
  RaiseInOut("Cannot write the journal", journalPath, code);
}

// Puts the file on fd back as the journal says, durably.
bool Restore(int fd, const Journal& journal) {
  return WriteAll(fd, journal.bytes, journal.offset) && ::ftruncate(fd, journal.length) == 0 &&
         ::fsync(fd) == 0;
}

// The journal's text, read only when it is a regular file of this user, of
// the output's owner or of root, with no other name: anyone else's file
// there could rewrite the output. A FIFO or device there is not opened for
// long: the open does not block, and what it opens must be a regular file.
std::optional<std::string> ReadTrustedJournal(const std::string& journalPath, uid_t outputOwner) {
  struct stat named;
  if (::lstat(journalPath.c_str(), &named) != 0) {
    if (errno == ENOENT) return std::nullopt;
    RaiseInOut("Cannot read the journal", journalPath, errno);
  }
  if (!S_ISREG(named.st_mode)) RefuseJournal(journalPath, "not a regular file");
  FileDescriptor in(::open(journalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in.IsOpen()) {
    if (errno == ENOENT) return std::nullopt;
    RaiseInOut("Cannot read the journal", journalPath, errno);
  }
  struct stat info;
  if (::fstat(in.Get(), &info) != 0) RaiseInOut("Cannot read the journal", journalPath, errno);
  if (!S_ISREG(info.st_mode)) RefuseJournal(journalPath, "not a regular file");
  if (info.st_uid != 0 && info.st_uid != outputOwner && info.st_uid != ::geteuid()) {
    RefuseJournal(journalPath,
                  "it belongs to another user (uid " + std::to_string(info.st_uid) + "), so it is not trusted");
  }
  if (info.st_nlink != 1) {
    RefuseJournal(journalPath, "it has other names (hard links), so it is not trusted");
  }
  std::string text(static_cast<std::size_t>(std::min(info.st_size, kJournalLimit + 1)), '\0');
  if (!ReadAll(in.Get(), text.data(), text.size(), 0)) {
    RaiseInOut("Cannot read the journal", journalPath, errno);
  }
  return text;
}

// Whether the journal was written for the file on fd, as it stands now
// (held: its status). False when it was written for an earlier file that had
// the same inode (its birth time differs). Raises when the file no longer
// holds the bytes before the offset that the journal recorded: another
// program changed it since, and putting back the tail could damage it.
bool WrittenForTheFile(int fd, const struct stat& held, const Journal& journal,
                       const std::string& path, const std::string& journalPath) {
  if (journal.inode != static_cast<std::uint64_t>(held.st_ino)) {
    RefuseJournal(journalPath, "it was written for another file (inode " + std::to_string(journal.inode) + ")");
  }
  const std::string born = BornOf(fd);
  if (born != "unknown" && journal.born != "unknown" && born != journal.born) return false;
  const off_t from = std::max<off_t>(0, journal.offset - kContextSize);
  std::optional<std::string> before;
  if (held.st_size >= journal.offset) {
    before.emplace(static_cast<std::size_t>(journal.offset - from), '\0');
    if (!ReadAll(fd, before->data(), before->size(), from)) RaiseInOut("Cannot read the output file", path, errno);
  }
  CheckContext(journal, before, from, path, journalPath);
  return true;
}

enum class Recovery { NoJournal, Restored, Stale };

// With the output file locked: puts it back from a journal left by an
// interrupted run, then removes the journal. The journal of an earlier file
// that had the same inode is only removed. Anything else found under the
// journal's name (not a regular file, another user's, damaged, not a journal
// at all, written for a file that has changed since) is neither used nor
// removed: the run fails, the file as it was.
Recovery RecoverLocked(int fd, const std::string& path, const std::string& folder) {
  struct stat held;
  if (::fstat(fd, &held) != 0) RaiseInOut("Cannot read the output file", path, errno);
  const std::string journalPath = JournalIn(folder, held.st_ino);
  const std::optional<std::string> text = ReadTrustedJournal(journalPath, held.st_uid);
  if (!text) return Recovery::NoJournal;
  const Journal journal = JournalFrom(*text, path, journalPath);
  Recovery done = Recovery::Stale;
  if (WrittenForTheFile(fd, held, journal, path, journalPath)) {
    if (!Restore(fd, journal)) {
      const int code = errno;
      Raise("Cannot put the output file back from its journal", path, Cause(code));
    }
    done = Recovery::Restored;
  }
  if (::unlink(journalPath.c_str()) != 0 && errno != ENOENT) {
    RaiseInOut("Cannot remove the journal", journalPath, errno);
  }
  if (!SyncFolder(folder)) RaiseInOut("Cannot remove the journal", journalPath, errno);
  return done;
}

// --- Writing ------------------------------------------------------------------------

// With the output file locked and named by path: puts back what an earlier
// run left, then writes text at the end-of-text mark or at the end, under a
// journal. created: this run made the file (only when O_TMPFILE is missing).
void AppendLocked(const std::string& path, FileDescriptor& held, const std::string& text,
                  bool created, const WarningNotice& onWarning) {
  const std::string folder = FolderOf(path);
  RecoverLocked(held.Get(), path, folder);

  struct stat info;
  if (::fstat(held.Get(), &info) != 0) RaiseInOut("Cannot read the output file", path, errno);
  created = created && info.st_size == 0;
  // The report starts at the first end-of-text mark among the last 128 bytes,
  // or at the end; the 128 bytes before that are read too, for the journal.
  const off_t size = info.st_size;
  const off_t tailStart = std::max<off_t>(0, size - kEndOfTextWindow - kContextSize);
  const off_t windowStart = std::max<off_t>(0, size - kEndOfTextWindow);
  std::string tail(static_cast<std::size_t>(size - tailStart), '\0');
  if (!tail.empty() && !ReadAll(held.Get(), tail.data(), tail.size(), tailStart)) {
    RaiseInOut("Cannot read the output file", path, errno);
  }
  const std::size_t mark = tail.find(kEndOfText, static_cast<std::size_t>(windowStart - tailStart));
  Journal journal{static_cast<std::uint64_t>(info.st_ino), BornOf(held.Get()), size, size, "", ""};
  if (mark != std::string::npos) {
    journal.offset = tailStart + static_cast<off_t>(mark);
    journal.bytes = tail.substr(mark);
  }
  journal.context = ContextSum(tail, tailStart, journal.offset);
  const std::string journalPath = JournalIn(folder, info.st_ino);
  const bool journaled = WriteJournal(journalPath, journal, info.st_mode);
  if (!journaled && onWarning) {
    onWarning("No journal can be made beside the output file " + ShownPath(path) + " (in " +
              ShownPath(folder) + "): the report is written without the safety net, so a run "
              "stopped while writing it can leave part of the report in the file");
  }
  // From here on the journal puts the file back, whenever this run stops.
  // On a failure it is put back at once from the same record in memory.
  // Puts the file back; 0, or the cause of the failure to.
  auto putBack = [&]() -> int {
    if (!Restore(held.Get(), journal)) return errno;
    if (created && NamesTheFile(path, held.Get()) && ::unlink(path.c_str()) == 0) {
      SyncFolder(Folder(path));
    }
    // A journal that stays puts back what is already back: harmless.
    if (journaled && ::unlink(journalPath.c_str()) == 0) SyncFolder(folder);
    return 0;
  };
  auto fail = [&](const std::string& what, const std::string& name, int code) {
    const int backCode = putBack();
    if (backCode == 0) Raise(what, name, Cause(code));
    const bool journalKept = journaled && ::access(journalPath.c_str(), F_OK) == 0;
    Raise(what, name,
          Cause(code) + "; putting the file back failed too (" + Cause(backCode) + ")" +
              (journalKept ? "; the next run, or vantrel-batch --recover, puts it back from " +
                                 ShownPath(journalPath)
                           : ""));
  };

  const off_t end = journal.offset + static_cast<off_t>(text.size());
  {
    // Written through a descriptor of its own, so that its close is checked
    // while the lock, held by the first one, stays.
    FileDescriptor writer(::fcntl(held.Get(), F_DUPFD_CLOEXEC, 0));
    if (!(writer.IsOpen() && WriteAll(writer.Get(), text, journal.offset) &&
          (end >= size || ::ftruncate(writer.Get(), end) == 0) && ::fsync(writer.Get()) == 0 &&
          writer.Close())) {
      fail("Cannot write the output file", path, errno);
    }
  }
  // A stop asked for while the report was written takes it back.
  if (StopRequested()) {
    const int backCode = putBack();
    if (backCode == 0) throw EInterrupted();
    fail("Cannot write the output file", path, backCode);
  }
  // The report is durable: removing the journal commits it.
  if (!journaled) return;
  if (::unlink(journalPath.c_str()) != 0) fail("Cannot remove the journal", journalPath, errno);
  if (!SyncFolder(folder)) fail("Cannot remove the journal", journalPath, errno);
}

// Writes text to a FIFO or a character device as it comes.
void WritePlain(FileDescriptor fd, const std::string& path, const std::string& text) {
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    RaiseInOut("Cannot open the output file", path, errno);
  }
  if (!WriteAll(fd.Get(), text, std::nullopt)) RaiseInOut("Cannot write the output file", path, errno);
  if (!fd.Close()) RaiseInOut("Cannot close the output file", path, errno);
}

// Creates the file in place when the folder cannot make a file without a
// name: the new file then goes through the journal like any other. False
// when another run made the file first.
bool CreateInPlace(const std::string& path, const std::string& text, Notices& notices) {
  FileDescriptor held(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!held.IsOpen()) {
    if (errno == EEXIST) return false;
    RaiseInOut("Cannot open the output file", path, errno);
  }
  LockWaiting(held.Get(), path, notices);
  if (!NamesTheFile(path, held.Get())) return false;
  // Unless another run has written to it meanwhile, a journal for its inode
  // is an earlier file's.
  struct stat info;
  if (::fstat(held.Get(), &info) != 0) RaiseInOut("Cannot open the output file", path, errno);
  if (info.st_size == 0) RemoveStaleJournal(FolderOf(path), info.st_ino);
  AppendLocked(path, held, text, true, notices.onWarning);
  return true;
}

// Makes a new file holding text under no name, durably, then gives it its
// name: the file appears whole or not at all. False when another run made
// the file first (this run then appends to it).
bool CreateWhole(const std::string& path, const std::string& text, Notices& notices) {
  const std::string folder = Folder(path);
  FileDescriptor held(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (!held.IsOpen()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return CreateInPlace(path, text, notices);
    }
    RaiseInOut("Cannot open the output file", path, errno);
  }
  // The inode is this file's alone: a journal for it is an earlier file's.
  struct stat info;
  if (::fstat(held.Get(), &info) != 0) RaiseInOut("Cannot open the output file", path, errno);
  RemoveStaleJournal(folder, info.st_ino);
  // Locked before it has a name, so that nobody writes to it until it is durable.
  if (TryLock(held.Get()) != LockTry::Taken) RaiseInOut("Cannot lock the output file", path, errno);
  {
    FileDescriptor writer(::fcntl(held.Get(), F_DUPFD_CLOEXEC, 0));
    if (!(writer.IsOpen() && WriteAll(writer.Get(), text, 0) && ::fsync(writer.Get()) == 0 &&
          writer.Close())) {
      RaiseInOut("Cannot write the output file", path, errno);
    }
  }
  const std::string self = "/proc/self/fd/" + std::to_string(held.Get());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return false;
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
      return CreateInPlace(path, text, notices);
    }
    RaiseInOut("Cannot open the output file", path, errno);
  }
  if (SyncFolder(folder)) return true;
  // The name may not last: take it back. The file holds this run's bytes
  // only, and nobody else has written to it, since it is still locked.
  const int code = errno;
  const bool removed = NamesTheFile(path, held.Get()) && ::unlink(path.c_str()) == 0;
  if (removed) SyncFolder(folder);
  Raise("Cannot write the output file", path,
        Cause(code) + (removed ? "" : "; the new file could not be removed again"));
}

// Refuses a file of one of the kernel's pseudo file systems (/proc, /sys and
// the like): what is written there is a command to the kernel, which no
// journal can take back.
void RefusePseudoFileSystem(int fd, const std::string& path) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) RaiseInOut("Cannot open the output file", path, errno);
  const char* name = nullptr;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC: name = "proc"; break;
    case SYSFS_MAGIC: name = "sysfs"; break;
    case DEBUGFS_MAGIC: name = "debugfs"; break;
    case TRACEFS_MAGIC: name = "tracefs"; break;
    case SECURITYFS_MAGIC: name = "securityfs"; break;
    case CGROUP_SUPER_MAGIC: name = "cgroup"; break;
    case CGROUP2_SUPER_MAGIC: name = "cgroup2"; break;
    case BPF_FS_MAGIC: name = "bpf"; break;
    case PSTOREFS_MAGIC: name = "pstore"; break;
    case EFIVARFS_MAGIC: name = "efivarfs"; break;
    case SELINUX_MAGIC: name = "selinuxfs"; break;
    case SMACK_MAGIC: name = "smackfs"; break;
    case BINFMTFS_MAGIC: name = "binfmt_misc"; break;
    case kConfigFsMagic: name = "configfs"; break;
    default: return;
  }
  Raise("Cannot open the output file", path,
        std::string("a file of the kernel's ") + name +
            " file system, where a report could not be taken back; nothing was written");
}

[[noreturn]] void RaiseCannotOpen(const std::string& path, int code) {
  if (code == EACCES || code == EPERM) {
    // Say why a file that takes appended bytes is refused.
    FileDescriptor probe(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (probe.IsOpen()) {
      Raise("Cannot open the output file", path,
            Cause(code) +
                (code == EACCES
                     ? " (the file may be written but not read, so its end-of-text mark cannot be "
                       "checked; nothing was written)"
                     : " (the file only takes appended bytes, so a report that fails half-way "
                       "could not be taken back; nothing was written)"));
    }
  }
  if (code == ENOENT) {
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      Raise("Cannot open the output file", path, Cause(code) + " (a symbolic link to a missing file)");
    }
  }
  RaiseInOut("Cannot open the output file", path, code);
}

// Opens the output file without creating it and without waiting for a FIFO's
// reader: an empty descriptor when nothing has the name.
FileDescriptor OpenExisting(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.IsOpen()) {
    const int code = errno;
    struct stat link;
    if (code == ENOENT && !(::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))) return fd;
    RaiseCannotOpen(path, code);
  }
  return fd;
}

}  // namespace

std::string JournalPath(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) RaiseInOut("Cannot open the output file", path, errno);
  return JournalIn(FolderOf(path), info.st_ino);
}

void AppendToFile(const std::string& path, const std::string& text, const WaitNotice& onWait,
                  const WarningNotice& onWarning) {
  Notices notices{onWait, onWarning};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A FIFO is opened for writing alone: with no reader this fails at once
    // (ENXIO) instead of filling a pipe that nobody empties, and a reader
    // never sees a writer that is not the one writing the report.
    struct stat info;
    const bool fifo = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    FileDescriptor held = fifo ? FileDescriptor() : OpenExisting(path);
    if (!held.IsOpen() && !fifo) {
      if (CreateWhole(path, text, notices)) return;
      continue;  // another run made it first: append to that one
    }
    if (!fifo && ::fstat(held.Get(), &info) != 0) RaiseInOut("Cannot open the output file", path, errno);
    if (S_ISFIFO(info.st_mode)) {
      held = FileDescriptor();
      FileDescriptor out(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      if (!out.IsOpen()) {
        const int code = errno;
        if (code == ENXIO) Raise("Cannot open the output file", path, "a FIFO that no program reads");
        RaiseInOut("Cannot open the output file", path, code);
      }
      WritePlain(std::move(out), path, text);
      return;
    }
    if (S_ISCHR(info.st_mode)) {
      WritePlain(std::move(held), path, text);
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      Raise("Cannot open the output file", path, "neither a regular file, a FIFO nor a character device");
    }
    RefusePseudoFileSystem(held.Get(), path);
    LockWaiting(held.Get(), path, notices);
    if (!NamesTheFile(path, held.Get())) continue;  // removed or replaced meanwhile
    AppendLocked(path, held, text, false, notices.onWarning);
    return;
  }
  Raise("Cannot open the output file", path, "the file kept being replaced");
}

std::string RecoverFile(const std::string& path, const WaitNotice& onWait) {
  Notices notices{onWait, {}};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat named;
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      return "Nothing to recover: " + ShownPath(path) + " is not a regular file";
    }
    FileDescriptor held = OpenExisting(path);
    if (!held.IsOpen()) return "Nothing to recover: " + ShownPath(path) + " does not exist";
    struct stat info;
    if (::fstat(held.Get(), &info) != 0) RaiseInOut("Cannot open the output file", path, errno);
    if (!S_ISREG(info.st_mode)) return "Nothing to recover: " + ShownPath(path) + " is not a regular file";
    LockWaiting(held.Get(), path, notices);
    if (!NamesTheFile(path, held.Get())) continue;
    switch (RecoverLocked(held.Get(), path, FolderOf(path))) {
      case Recovery::NoJournal: return "Nothing to recover in " + ShownPath(path);
      case Recovery::Restored:
        return "Put " + ShownPath(path) + " back as it was before an interrupted run";
      case Recovery::Stale:
        return "Removed the journal of an earlier file that had the inode of " + ShownPath(path) +
               ", which it did not change";
    }
  }
  Raise("Cannot open the output file", path, "the file kept being replaced");
}

}  // namespace vantrel

#endif  // _WIN32
