// File identity from stat, or from GetFileInformationByHandle on Windows.
#include "base/FileIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace vantrel {
namespace {

// The folder that holds path and the last part of its name.
std::pair<std::string, std::string> Split(const std::string& path) {
#ifdef _WIN32
  // Windows takes either separator, so the later of the two ends the folder: "a/b\c" gives "a/b"
  // and "c".
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.find_last_of('/');
#endif
  // A bare name lies in the current folder, so "b.txt" gives "." and "b.txt". A slash at index 0
  // is kept as "/", since cutting before it would leave an empty folder name: "/b" gives "/" and
  // "b".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return {folder, slash == std::string::npos ? path : path.substr(slash + 1)};
}

}  // namespace

#ifdef _WIN32

bool IdentityOf(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
  // undefined. High 1 and low 5 give 4294967301.
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

NameFacts FactsOf(const std::string& path) {
  // Opened for no access at all, folders too, sharing everything: nothing
  // another program does is hindered.
  Handle file(::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  NameFacts facts;
  if (!file.IsOpen()) return facts;
  // Only a disk handle has a file index worth comparing, so a console or pipe is told apart before
  // the identity is read.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    facts.kind = NameKind::Stream;
  } else if (IdentityOf(file.Get(), facts.identity)) {
    // Reached only once the identity is filled in. If it cannot be read, the kind stays Missing,
    // so a Stored result never carries an unset identity.
    facts.kind = NameKind::Stored;
  }
  return facts;
}

std::optional<std::string> AbsoluteName(const std::string& path) {
  const auto [folder, name] = Split(path);
  // Only the folder is opened, so the last part need not exist yet, and a link in that last place
  // is not followed.
  Handle held(::CreateFileW(Wide(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!held.IsOpen()) return std::nullopt;
  wchar_t resolved[32768];
  const DWORD size = ::GetFinalPathNameByHandleW(held.Get(), resolved, 32768, FILE_NAME_NORMALIZED);
  // When the buffer is too small the call returns the size it needs, so a size of 32768 or more
  // means resolved was not filled.
  if (size == 0 || size >= 32768) return std::nullopt;
  return Utf8(std::wstring_view(resolved, size)) + "\\" + name;
}

bool IsDanglingLink(const std::string& path) {
  const std::wstring named = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(named.c_str());
  // A name that does not exist ends here too: it has no attributes, so it is not a link to
  // nothing.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows the link, so a "not found" error is about
  // its target, the name itself having just been seen.
  Handle target(::CreateFileW(named.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // Other errors, such as a refused access, do not show that the target is absent and give false.
  const DWORD code = target.IsOpen() ? ERROR_SUCCESS : ::GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

#else

NameFacts FactsOf(const std::string& path) {
  struct stat info;
  NameFacts facts;
  if (::stat(path.c_str(), &info) != 0) return facts;
  // Identity is left at its zeros for these kinds, so compare identities only when kind is Stored.
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISBLK(info.st_mode)) {
    facts.kind = NameKind::Stream;
  } else {
    facts.kind = NameKind::Stored;
    facts.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  }
  return facts;
}

std::optional<std::string> AbsoluteName(const std::string& path) {
  const auto [folder, name] = Split(path);
  // With a null buffer realpath allocates the result by malloc, hence the deleter that calls free.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get()) + "/" + name;
}

bool IsDanglingLink(const std::string& path) {
  struct stat info;
  // The order matters: lstat looks at the link itself, then stat follows it, and errno is read
  // straight after stat fails. A loop of links fails with ELOOP and so gives false.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0 &&
         errno == ENOENT;
}

#endif

}  // namespace vantrel
