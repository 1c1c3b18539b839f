// Appending to the output file on Windows, with the promises of the POSIX
// implementation (report/AppendFile.h): the file locked while written
// (LockFileEx, exclusive, whole file: other programs' locks wait and their
// reads and writes of the file fail meanwhile); a new file written under a
// temporary name beside it, flushed, then given its name (MoveFileExW with
// MOVEFILE_WRITE_THROUGH, never over another run's file); an existing file
// changed under the rollback journal (report/Journal.h), made whole under a
// temporary name and moved into place, named from the file's index
// (GetFileInformationByHandle) and checked against the bytes before the
// report. Differences: a journal is trusted when it is a regular file with
// one name (the folder's permissions decide who may make one there, as
// Windows keeps no owner that the run could compare cheaply); Windows offers
// no way to flush a folder, so names are made durable by
// MOVEFILE_WRITE_THROUGH alone; a run killed while it makes a new file may
// leave its temporary file (".NAME.PID-N.tmp") beside the file, never a part
// of the report under the file's name; the journal records no birth time
// (below). The report to standard output ("/dev/stdout") is written to the
// process's standard output handle as it comes.
#ifdef _WIN32  // elsewhere: AppendFile.cpp (a build of every source file, as R's, takes one)

#include "report/AppendFile.h"

#include <process.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/Errors.h"
#include "base/FileIdentity.h"
#include "base/Shown.h"
#include "base/StopRequest.h"
#include "base/TextMarks.h"
#include "base/WindowsApi.h"
#include "report/Journal.h"
#include "report/LockWait.h"

namespace vantrel {
namespace {

// How many times the path may change under a run before it gives up.
constexpr int kAttempts = 1000;
// How many names a temporary file tries before the folder counts as full of
// leftovers.
constexpr int kTemporaryNameAttempts = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The journal's birth time: none. A file index is not given again to a new
// file on NTFS (its top bits count the reuses of its record), and the
// creation time is not to be trusted everywhere (wine derives it from the
// inode's change time): the index and the context checksum tell the file.
constexpr const char* kUnknownBirth = "unknown";

[[noreturn]] void Raise(const std::string& what, const std::string& path, const std::string& cause) {
  throw EInOutError(what + " " + ShownPath(path) + ": " + cause);
}

[[noreturn]] void RaiseLast(const std::string& what, const std::string& path) {
  Raise(what, path, ErrorText(::GetLastError()));
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }

// --- The file ------------------------------------------------------------------

FileIdentity IdentityOfHeld(HANDLE held, const std::string& path) {
  FileIdentity identity;
  if (!IdentityOf(held, identity)) RaiseLast("Cannot open the output file", path);
  return identity;
}

std::int64_t SizeOf(HANDLE held, const std::string& path) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(held, &size)) RaiseLast("Cannot read the output file", path);
  return size.QuadPart;
}

// The folder that holds the open file, every link resolved.
std::string FolderOfHeld(HANDLE held, const std::string& path) {
  wchar_t resolved[32768];
  const DWORD size = ::GetFinalPathNameByHandleW(held, resolved, 32768, FILE_NAME_NORMALIZED);
  if (size == 0 || size >= 32768) RaiseLast("Cannot open the output file", path);
  return Folder(Utf8(std::wstring_view(resolved, size)));
}

bool ReadAllAt(HANDLE held, char* into, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t got = ReadHandle(held, into + done, size - done, offset + static_cast<std::int64_t>(done));
    if (got <= 0) {
      if (got == 0) ::SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool SetLength(HANDLE held, std::int64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return ::SetFileInformationByHandle(held, FileEndOfFileInfo, &end, sizeof end) != 0;
}

// The whole file, exclusively; at once or not at all.
enum class LockTry { Taken, Busy, Failed };
LockTry TryLock(HANDLE held) {
  OVERLAPPED whole{};
  if (::LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    return LockTry::Taken;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockTry::Busy : LockTry::Failed;
}

void LockWaiting(HANDLE held, const std::string& path, Notices& notices) {
  WaitForLock(
      [&] {
        switch (TryLock(held)) {
          case LockTry::Taken: return true;
          case LockTry::Busy: return false;
          case LockTry::Failed: break;
        }
        RaiseLast("Cannot lock the output file", path);
      },
      path, notices);
}

// Whether path still names the open file: another run may have removed or
// replaced it while this one waited for the lock.
bool NamesTheFile(const std::string& path, HANDLE held) {
  const NameFacts named = FactsOf(path);
  return named.kind == NameKind::Stored && named.identity == IdentityOfHeld(held, path);
}

// A new file beside path, made for this run alone: its name and handle.
// Raises EInOutError naming shown on failure.
std::pair<std::string, Handle> MakeTemporary(const std::string& path, const std::string& shown) {
  const std::string folder = Folder(path);
  const std::string base = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : folder.size() + 1);
  for (int attempt = 0;; ++attempt) {
    std::string candidate =
        folder + "\\." + base + "." + std::to_string(::_getpid()) + "-" + std::to_string(attempt) + ".tmp";
    Handle out(::CreateFileW(Wide(candidate).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.IsOpen()) return {std::move(candidate), std::move(out)};
    const DWORD code = ::GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt + 1 == kTemporaryNameAttempts) {
      Raise("Cannot write", shown, ErrorText(code));
    }
  }
}

// --- The rollback journal -------------------------------------------------------

std::string JournalIn(const std::string& folder, std::uint64_t index) {
  return folder + "\\" + kJournalPrefix + std::to_string(index);
}

// Writes the journal whole under a temporary name, flushed, then moves it
// to its name. False, and nothing done, where no file can be made beside the
// output: the report is then written without a journal.
bool WriteJournal(const std::string& journalPath, const Journal& journal) {
  const std::wstring named = Wide(journalPath);
  const std::string temporary = journalPath + "." + std::to_string(::_getpid()) + ".tmp";
  const std::wstring wideTemporary = Wide(temporary);
  Handle out(::CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.IsOpen()) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT || code == ERROR_PATH_NOT_FOUND) return false;
    Raise("Cannot write the journal", journalPath, ErrorText(code));
  }
  if (WriteHandle(out.Get(), JournalText(journal), 0) && ::FlushFileBuffers(out.Get()) && out.Close() &&
      ::MoveFileExW(wideTemporary.c_str(), named.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD code = ::GetLastError();
  out = Handle();
  ::DeleteFileW(wideTemporary.c_str());
  Raise("Cannot write the journal", journalPath, ErrorText(code));
}

// Puts the file back as the journal says, durably.
bool Restore(HANDLE held, const Journal& journal) {
  return WriteHandle(held, journal.bytes, journal.offset) && SetLength(held, journal.length) &&
         ::FlushFileBuffers(held);
}

// The journal's text, read only when it is a regular file with no other
// name; none when there is no journal.
std::optional<std::string> ReadTrustedJournal(const std::string& journalPath) {
  const std::wstring named = Wide(journalPath);
  const DWORD attributes = ::GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return std::nullopt;
    Raise("Cannot read the journal", journalPath, ErrorText(code));
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    RefuseJournal(journalPath, "not a regular file");
  }
  Handle in(::CreateFileW(named.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!in.IsOpen()) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::nullopt;
    RaiseLast("Cannot read the journal", journalPath);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(in.Get()) != FILE_TYPE_DISK) RefuseJournal(journalPath, "not a regular file");
  if (!::GetFileInformationByHandle(in.Get(), &info)) RaiseLast("Cannot read the journal", journalPath);
  if (info.nNumberOfLinks != 1) {
    RefuseJournal(journalPath, "it has other names (hard links), so it is not trusted");
  }
  const std::int64_t size = SizeOf(in.Get(), journalPath);
  std::string text(static_cast<std::size_t>(std::min(size, kJournalLimit + 1)), '\0');
  if (!ReadAllAt(in.Get(), text.data(), text.size(), 0)) RaiseLast("Cannot read the journal", journalPath);
  return text;
}

// Raises unless the journal was written for the open file as it stands now:
// when the file no longer holds the bytes before the offset that the
// journal recorded.
void CheckWrittenForTheFile(HANDLE held, std::uint64_t index, const Journal& journal, const std::string& path,
                       const std::string& journalPath) {
  if (journal.inode != index) {
    RefuseJournal(journalPath, "it was written for another file (inode " + std::to_string(journal.inode) + ")");
  }
  const std::int64_t from = std::max<std::int64_t>(0, journal.offset - kContextSize);
  std::optional<std::string> before;
  if (SizeOf(held, path) >= journal.offset) {
    before.emplace(static_cast<std::size_t>(journal.offset - from), '\0');
    if (!ReadAllAt(held, before->data(), before->size(), from)) RaiseLast("Cannot read the output file", path);
  }
  CheckContext(journal, before, from, path, journalPath);
}

enum class Recovery { NoJournal, Restored };

// With the output file locked: puts it back from a journal left by an
// interrupted run, then removes the journal.
Recovery RecoverLocked(HANDLE held, const std::string& path, const std::string& folder) {
  const std::uint64_t index = IdentityOfHeld(held, path).index;
  const std::string journalPath = JournalIn(folder, index);
  const std::optional<std::string> text = ReadTrustedJournal(journalPath);
  if (!text) return Recovery::NoJournal;
  const Journal journal = JournalFrom(*text, path, journalPath);
  CheckWrittenForTheFile(held, index, journal, path, journalPath);
  if (!Restore(held, journal)) RaiseLast("Cannot put the output file back from its journal", path);
  if (!RemoveFile(journalPath) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    RaiseLast("Cannot remove the journal", journalPath);
  }
  return Recovery::Restored;
}

// --- Writing ------------------------------------------------------------------------

// With the output file locked and named by path: puts back what an earlier
// run left, then writes text at the end-of-text mark or at the end, under a
// journal.
void AppendLocked(const std::string& path, HANDLE held, const std::string& text, const WarningNotice& onWarning) {
  const std::string folder = FolderOfHeld(held, path);
  RecoverLocked(held, path, folder);

  const std::int64_t size = SizeOf(held, path);
  const std::int64_t tailStart = std::max<std::int64_t>(0, size - kEndOfTextWindow - kContextSize);
  const std::int64_t windowStart = std::max<std::int64_t>(0, size - kEndOfTextWindow);
  std::string tail(static_cast<std::size_t>(size - tailStart), '\0');
  if (!tail.empty() && !ReadAllAt(held, tail.data(), tail.size(), tailStart)) {
    RaiseLast("Cannot read the output file", path);
  }
  const std::size_t mark = tail.find(kEndOfText, static_cast<std::size_t>(windowStart - tailStart));
  const std::uint64_t index = IdentityOfHeld(held, path).index;
  Journal journal{index, kUnknownBirth, size, size, "", ""};
  if (mark != std::string::npos) {
    journal.offset = tailStart + static_cast<std::int64_t>(mark);
    journal.bytes = tail.substr(mark);
  }
  journal.context = ContextSum(tail, tailStart, journal.offset);
  const std::string journalPath = JournalIn(folder, index);
  const bool journaled = WriteJournal(journalPath, journal);
  if (!journaled && onWarning) {
    onWarning("No journal can be made beside the output file " + ShownPath(path) + " (in " +
              ShownPath(folder) + "): the report is written without the safety net, so a run "
              "stopped while writing it can leave part of the report in the file");
  }
  // From here on the journal puts the file back, whenever this run stops.
  // On a failure it is put back at once from the same record in memory.
  auto putBack = [&]() -> DWORD {
    if (!Restore(held, journal)) return ::GetLastError();
    if (journaled) RemoveFile(journalPath);  // a journal that stays puts back what is already back
    return ERROR_SUCCESS;
  };
  auto fail = [&](const std::string& what, const std::string& name, DWORD code) {
    const DWORD backCode = putBack();
    if (backCode == ERROR_SUCCESS) Raise(what, name, ErrorText(code));
    const bool journalKept = journaled && ::GetFileAttributesW(Wide(journalPath).c_str()) != INVALID_FILE_ATTRIBUTES;
    Raise(what, name,
          ErrorText(code) + "; putting the file back failed too (" + ErrorText(backCode) + ")" +
              (journalKept ? "; the next run, or vantrel-batch --recover, puts it back from " +
                                 ShownPath(journalPath)
                           : ""));
  };

  const std::int64_t end = journal.offset + static_cast<std::int64_t>(text.size());
  if (!(WriteHandle(held, text, journal.offset) && (end >= size || SetLength(held, end)) &&
        ::FlushFileBuffers(held))) {
    fail("Cannot write the output file", path, ::GetLastError());
  }
  // A stop asked for while the report was written takes it back.
  if (StopRequested()) {
    const DWORD backCode = putBack();
    if (backCode == ERROR_SUCCESS) throw EInterrupted();
    fail("Cannot write the output file", path, backCode);
  }
  // The report is durable: removing the journal commits it.
  if (journaled && !RemoveFile(journalPath)) fail("Cannot remove the journal", journalPath, ::GetLastError());
}

// Writes text to a device, a pipe or the standard output as it comes.
void WritePlain(HANDLE out, const std::string& path, const std::string& text) {
  if (!WriteHandle(out, text, -1)) RaiseLast("Cannot write the output file", path);
}

// Makes a new file holding text under a temporary name, flushed, then gives
// it its name, never over another file: it appears whole or not at all.
// False when another run made the file first (this run then appends to it).
bool CreateWhole(const std::string& path, const std::string& text) {
  auto [temporary, out] = MakeTemporary(path, path);
  const std::wstring wideTemporary = Wide(temporary);
  auto cannot = [&](const std::string& what, DWORD code) {
    out = Handle();
    ::DeleteFileW(wideTemporary.c_str());
    Raise(what, path, ErrorText(code));
  };
  // The index is this file's alone: a journal for it is an earlier file's.
  FileIdentity identity;
  if (!IdentityOf(out.Get(), identity)) cannot("Cannot open the output file", ::GetLastError());
  const std::string stale = JournalIn(FolderOfHeld(out.Get(), path), identity.index);
  if (!RemoveFile(stale) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    cannot("Cannot remove the stale journal", ::GetLastError());
  }
  if (!(WriteHandle(out.Get(), text, 0) && ::FlushFileBuffers(out.Get()) && out.Close())) {
    cannot("Cannot write the output file", ::GetLastError());
  }
  if (::MoveFileExW(wideTemporary.c_str(), Wide(path).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD code = ::GetLastError();
  ::DeleteFileW(wideTemporary.c_str());
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
  Raise("Cannot open the output file", path, ErrorText(code));
}

// Opens the output file for reading and writing without creating it: an
// empty handle when nothing has the name.
Handle OpenExisting(const std::string& path) {
  const std::wstring named = Wide(path);
  Handle held(::CreateFileW(named.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (held.IsOpen()) return held;
  const DWORD code = ::GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) {
    if (IsDanglingLink(path)) {
      Raise("Cannot open the output file", path, ErrorText(code) + " (a symbolic link to a missing file)");
    }
    return held;
  }
  const DWORD attributes = ::GetFileAttributesW(named.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Raise("Cannot open the output file", path, "neither a regular file, a FIFO nor a character device");
  }
  Raise("Cannot open the output file", path, ErrorText(code));
}

// Opens and locks the output file, and checks that path still names it;
// an empty handle when nothing has the name.
std::optional<Handle> OpenLocked(const std::string& path, Notices& notices) {
  Handle held = OpenExisting(path);
  if (!held.IsOpen()) return held;
  if (::GetFileType(held.Get()) != FILE_TYPE_DISK) return held;
  LockWaiting(held.Get(), path, notices);
  if (!NamesTheFile(path, held.Get())) return std::nullopt;  // removed or replaced meanwhile
  return held;
}

}  // namespace

std::string JournalPath(const std::string& path) {
  Handle held(::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held.IsOpen()) RaiseLast("Cannot open the output file", path);
  return JournalIn(FolderOfHeld(held.Get(), path), IdentityOfHeld(held.Get(), path).index);
}

void AppendToFile(const std::string& path, const std::string& text, const WaitNotice& onWait,
                  const WarningNotice& onWarning) {
  if (path == "/dev/stdout") {
    WritePlain(::GetStdHandle(STD_OUTPUT_HANDLE), "(standard output)", text);
    return;
  }
  Notices notices{onWait, onWarning};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::optional<Handle> held = OpenLocked(path, notices);
    if (!held) continue;
    if (!held->IsOpen()) {
      if (CreateWhole(path, text)) return;
      continue;  // another run made it first: append to that one
    }
    if (::GetFileType(held->Get()) != FILE_TYPE_DISK) {
      WritePlain(held->Get(), path, text);
      return;
    }
    AppendLocked(path, held->Get(), text, notices.onWarning);
    return;
  }
  Raise("Cannot open the output file", path, "the file kept being replaced");
}

std::string RecoverFile(const std::string& path, const WaitNotice& onWait) {
  Notices notices{onWait, {}};
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "Nothing to recover: " + ShownPath(path) + " is not a regular file";
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::optional<Handle> held = OpenLocked(path, notices);
    if (!held) continue;
    if (!held->IsOpen()) return "Nothing to recover: " + ShownPath(path) + " does not exist";
    if (::GetFileType(held->Get()) != FILE_TYPE_DISK) {
      return "Nothing to recover: " + ShownPath(path) + " is not a regular file";
    }
    switch (RecoverLocked(held->Get(), path, FolderOfHeld(held->Get(), path))) {
      case Recovery::NoJournal: return "Nothing to recover in " + ShownPath(path);
      case Recovery::Restored:
        return "Put " + ShownPath(path) + " back as it was before an interrupted run";
    }
  }
  Raise("Cannot open the output file", path, "the file kept being replaced");
}

}  // namespace vantrel

#endif  // _WIN32
