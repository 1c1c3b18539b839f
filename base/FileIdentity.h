// What a name stands for on the disk, so that two names of one file are
// told as one: a file's identity is its device and inode on POSIX systems,
// its volume serial number and file index on Windows
// (GetFileInformationByHandle). Names are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#ifdef _WIN32
#include "base/WindowsApi.h"
#endif

namespace vantrel {

struct FileIdentity {
  std::uint64_t volume = 0;  // device, or volume serial number
  std::uint64_t index = 0;   // inode, or file index
  bool operator==(const FileIdentity&) const = default;
};

enum class NameKind {
  Missing,  // nothing has the name (or it cannot be looked at)
  Stored,   // a file or folder stored on a disk
  Stream,   // a terminal, pipe, device or socket: nothing stored
};

struct NameFacts {
  NameKind kind = NameKind::Missing;
  FileIdentity identity;  // for a stored file
};

// What path names, symbolic links followed.
NameFacts FactsOf(const std::string& path);

// The absolute name of path, the folder that holds it with every link
// resolved; none where that folder does not exist.
std::optional<std::string> AbsoluteName(const std::string& path);

// Whether path is a symbolic link to nothing.
bool IsDanglingLink(const std::string& path);

#ifdef _WIN32
// The identity of the open file; false with GetLastError set on failure.
bool IdentityOf(HANDLE file, FileIdentity& identity);
#endif

}  // namespace vantrel
