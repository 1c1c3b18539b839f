#include "report/AppendFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "base/Errors.h"
#include "base/FileDescriptor.h"
#include "base/Shown.h"
#include "base/TextMarks.h"

namespace vantrel {
namespace {

constexpr off_t kEndOfTextWindow = 128;
constexpr const char* kJournalSuffix = ".vantrel-journal";
constexpr const char* kJournalMagic = "VANTREL ROLLBACK JOURNAL 1\n";
// A journal holds a short header and at most 128 bytes: anything larger is
// not one of ours.
constexpr off_t kJournalLimit = 4096;
// How many times the path may change under a run before it gives up.
constexpr int kAttempts = 1000;

using Clock = std::chrono::steady_clock;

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

struct Waiting {
  const WaitNotice& onWait;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(kLockWaitSeconds);
  bool told = false;
};

void LockWaiting(int fd, const std::string& path, Waiting& waiting) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    switch (TryLock(fd)) {
      case LockTry::Taken: return;
      case LockTry::Failed: RaiseInOut("Cannot lock the output file", path, errno);
      case LockTry::Busy: break;
    }
    if (!waiting.told) {
      waiting.told = true;
      if (waiting.onWait) {
        waiting.onWait("Waiting for the output file " + ShownPath(path) +
                       ": another program holds it locked");
      }
    }
    if (Clock::now() >= waiting.deadline) {
      Raise("Cannot lock the output file", path,
            "another program kept it locked for " + std::to_string(kLockWaitSeconds) + " seconds");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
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

// What puts the output file back: its old length, and the bytes from offset
// to that length that the report replaces (none for a plain append).
struct Journal {
  std::uint64_t inode = 0;
  off_t length = 0;
  off_t offset = 0;
  std::string bytes;
};

std::uint64_t Checksum(const std::string& text) {
  std::uint64_t sum = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (unsigned char c : text) sum = (sum ^ c) * 1099511628211ull;
  return sum;
}

std::string SumLine(const std::string& body) {
  char line[32];
  std::snprintf(line, sizeof line, "sum %016" PRIx64 "\n", Checksum(body));
  return line;
}

std::string JournalText(const Journal& journal) {
  std::string body = kJournalMagic;
  body += "inode " + std::to_string(journal.inode) + "\n";
  body += "length " + std::to_string(journal.length) + "\n";
  body += "offset " + std::to_string(journal.offset) + "\n";
  body += "bytes " + std::to_string(journal.bytes.size()) + "\n";
  body += journal.bytes + "\n";
  return body + SumLine(body);
}

// The journal that text holds, or none when it is incomplete or not one.
std::optional<Journal> ParseJournal(const std::string& text) {
  const std::size_t sumSize = SumLine("").size();
  if (text.size() < sumSize) return std::nullopt;
  const std::string body = text.substr(0, text.size() - sumSize);
  if (text.compare(body.size(), sumSize, SumLine(body)) != 0) return std::nullopt;
  if (body.rfind(kJournalMagic, 0) != 0) return std::nullopt;
  std::size_t at = std::strlen(kJournalMagic);
  auto field = [&](const char* name, long long& value) {
    const std::string prefix = std::string(name) + " ";
    if (body.compare(at, prefix.size(), prefix) != 0) return false;
    const std::size_t end = body.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string digits = body.substr(at + prefix.size(), end - at - prefix.size());
    char* stop = nullptr;
    value = std::strtoll(digits.c_str(), &stop, 10);
    at = end + 1;
    return !digits.empty() && *stop == '\0' && value >= 0;
  };
  long long inode = 0, length = 0, offset = 0, count = 0;
  if (!field("inode", inode) || !field("length", length) || !field("offset", offset) ||
      !field("bytes", count) || offset > length || count != length - offset ||
      body.size() != at + static_cast<std::size_t>(count) + 1) {
    return std::nullopt;
  }
  return Journal{static_cast<std::uint64_t>(inode), static_cast<off_t>(length),
                 static_cast<off_t>(offset), body.substr(at, static_cast<std::size_t>(count))};
}

// Writes the journal and makes it durable, file and name; on failure removes
// what it wrote and raises: the output file has not been touched. False, and
// nothing done, where no file can be made beside the output (a folder that
// this user cannot write to, a file reached through /proc/self/fd): the
// report is then written without a journal.
bool WriteJournal(const std::string& journalPath, const Journal& journal, mode_t mode) {
  FileDescriptor out(::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            (mode & 0666) | 0600));
  if (!out.IsOpen()) {
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT || errno == ENOTDIR) {
      return false;
    }
    RaiseInOut("Cannot write the journal", journalPath, errno);
  }
  if (WriteAll(out.Get(), JournalText(journal), 0) && ::fsync(out.Get()) == 0 && out.Close() &&
      SyncFolder(Folder(journalPath))) {
    return true;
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

enum class Recovery { NoJournal, Restored, Dropped };

// With the output file locked: puts it back from a journal left by an
// interrupted run, then removes the journal. A journal that is incomplete
// (the run died while writing it, before touching the file) or that was
// written for another file (another inode) is only removed. A file of that
// name that is no journal at all is neither used nor removed: the run fails.
Recovery RecoverLocked(int fd, const std::string& path, const std::string& journalPath) {
  std::string text;
  {
    FileDescriptor in(::open(journalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.IsOpen()) {
      if (errno == ENOENT) return Recovery::NoJournal;
      RaiseInOut("Cannot read the journal", journalPath, errno);
    }
    struct stat info;
    if (::fstat(in.Get(), &info) != 0) RaiseInOut("Cannot read the journal", journalPath, errno);
    text.resize(static_cast<std::size_t>(std::min(info.st_size, kJournalLimit + 1)));
    if (!ReadAll(in.Get(), text.data(), text.size(), 0)) {
      RaiseInOut("Cannot read the journal", journalPath, errno);
    }
  }
  // A file of that name that is not, even in part, one of ours is left alone.
  const std::string magic = kJournalMagic;
  if (text.size() > static_cast<std::size_t>(kJournalLimit) ||
      (text.compare(0, magic.size(), magic) != 0 && magic.compare(0, text.size(), text) != 0)) {
    Raise("Cannot use the journal", journalPath, "not a Vantrel journal; nothing was written");
  }
  struct stat held;
  if (::fstat(fd, &held) != 0) RaiseInOut("Cannot read the output file", path, errno);
  const std::optional<Journal> journal = ParseJournal(text);
  Recovery done = Recovery::Dropped;
  if (journal && journal->inode == static_cast<std::uint64_t>(held.st_ino)) {
    if (!Restore(fd, *journal)) {
      const int code = errno;
      Raise("Cannot put the output file back from its journal", path, Cause(code));
    }
    done = Recovery::Restored;
  }
  if (::unlink(journalPath.c_str()) != 0 && errno != ENOENT) {
    RaiseInOut("Cannot remove the journal", journalPath, errno);
  }
  if (!SyncFolder(Folder(journalPath))) RaiseInOut("Cannot remove the journal", journalPath, errno);
  return done;
}

// --- Writing ------------------------------------------------------------------------

// With the output file locked and named by path: puts back what an earlier
// run left, then writes text at the end-of-text mark or at the end, under a
// journal. created: this run made the file (only when O_TMPFILE is missing).
void AppendLocked(const std::string& path, FileDescriptor& held, const std::string& text,
                  bool created) {
  const std::string journalPath = JournalPath(path);
  RecoverLocked(held.Get(), path, journalPath);

  struct stat info;
  if (::fstat(held.Get(), &info) != 0) RaiseInOut("Cannot read the output file", path, errno);
  created = created && info.st_size == 0;
  // The report starts at the first end-of-text mark among the last 128 bytes,
  // or at the end.
  const off_t size = info.st_size;
  const off_t windowStart = std::max<off_t>(0, size - kEndOfTextWindow);
  std::string tail(static_cast<std::size_t>(size - windowStart), '\0');
  if (!tail.empty() && !ReadAll(held.Get(), tail.data(), tail.size(), windowStart)) {
    RaiseInOut("Cannot read the output file", path, errno);
  }
  const std::size_t mark = tail.find(kEndOfText);
  Journal journal{static_cast<std::uint64_t>(info.st_ino), size, size, ""};
  if (mark != std::string::npos) {
    journal.offset = windowStart + static_cast<off_t>(mark);
    journal.bytes = tail.substr(mark);
  }
  const bool journaled = WriteJournal(journalPath, journal, info.st_mode);

  // From here on the journal puts the file back, whenever this run stops.
  // On a failure it is put back at once from the same record in memory.
  auto fail = [&](const std::string& what, const std::string& name, int code) {
    const bool back = Restore(held.Get(), journal);
    const int backCode = errno;
    if (back) {
      if (created && NamesTheFile(path, held.Get()) && ::unlink(path.c_str()) == 0) {
        SyncFolder(Folder(path));
      }
      // A journal that stays puts back what is already back: harmless.
      if (journaled && ::unlink(journalPath.c_str()) == 0) SyncFolder(Folder(journalPath));
      Raise(what, name, Cause(code));
    }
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
  // The report is durable: removing the journal commits it.
  if (!journaled) return;
  if (::unlink(journalPath.c_str()) != 0) fail("Cannot remove the journal", journalPath, errno);
  if (!SyncFolder(Folder(journalPath))) fail("Cannot remove the journal", journalPath, errno);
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
bool CreateInPlace(const std::string& path, const std::string& text, Waiting& waiting) {
  FileDescriptor held(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!held.IsOpen()) {
    if (errno == EEXIST) return false;
    RaiseInOut("Cannot open the output file", path, errno);
  }
  LockWaiting(held.Get(), path, waiting);
  if (!NamesTheFile(path, held.Get())) return false;
  AppendLocked(path, held, text, true);
  return true;
}

// Makes a new file holding text under no name, durably, then gives it its
// name: the file appears whole or not at all. False when another run made
// the file first (this run then appends to it).
bool CreateWhole(const std::string& path, const std::string& text, Waiting& waiting) {
  const std::string folder = Folder(path);
  FileDescriptor held(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (!held.IsOpen()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return CreateInPlace(path, text, waiting);
    }
    RaiseInOut("Cannot open the output file", path, errno);
  }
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
      return CreateInPlace(path, text, waiting);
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
  std::string named = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    named = resolved;
    std::free(resolved);
  }
  return named + kJournalSuffix;
}

void AppendToFile(const std::string& path, const std::string& text, const WaitNotice& onWait) {
  Waiting waiting{onWait};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A FIFO is opened for writing alone: with no reader this fails at once
    // (ENXIO) instead of filling a pipe that nobody empties, and a reader
    // never sees a writer that is not the one writing the report.
    struct stat info;
    const bool fifo = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    FileDescriptor held = fifo ? FileDescriptor() : OpenExisting(path);
    if (!held.IsOpen() && !fifo) {
      if (CreateWhole(path, text, waiting)) return;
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
    LockWaiting(held.Get(), path, waiting);
    if (!NamesTheFile(path, held.Get())) continue;  // removed or replaced meanwhile
    AppendLocked(path, held, text, false);
    return;
  }
  Raise("Cannot open the output file", path, "the file kept being replaced");
}

std::string RecoverFile(const std::string& path, const WaitNotice& onWait) {
  Waiting waiting{onWait};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat named;
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      return "Nothing to recover: " + ShownPath(path) + " is not a regular file";
    }
    FileDescriptor held = OpenExisting(path);
    if (!held.IsOpen()) {
      // A journal beside a file that is gone has nothing left to put back.
      const std::string journalPath = JournalPath(path);
      if (::unlink(journalPath.c_str()) == 0) {
        if (!SyncFolder(Folder(journalPath))) RaiseInOut("Cannot remove the journal", journalPath, errno);
        return "Removed the journal " + ShownPath(journalPath) + " of a file that no longer exists";
      }
      if (errno != ENOENT) RaiseInOut("Cannot remove the journal", journalPath, errno);
      return "Nothing to recover: " + ShownPath(path) + " does not exist";
    }
    struct stat info;
    if (::fstat(held.Get(), &info) != 0) RaiseInOut("Cannot open the output file", path, errno);
    if (!S_ISREG(info.st_mode)) return "Nothing to recover: " + ShownPath(path) + " is not a regular file";
    LockWaiting(held.Get(), path, waiting);
    if (!NamesTheFile(path, held.Get())) continue;
    switch (RecoverLocked(held.Get(), path, JournalPath(path))) {
      case Recovery::NoJournal: return "Nothing to recover in " + ShownPath(path);
      case Recovery::Restored:
        return "Put " + ShownPath(path) + " back as it was before an interrupted run";
      case Recovery::Dropped:
        return "Removed the journal of " + ShownPath(path) + ", which had not changed it";
    }
  }
  Raise("Cannot open the output file", path, "the file kept being replaced");
}

}  // namespace vantrel
