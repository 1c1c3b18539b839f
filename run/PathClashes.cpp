#include "run/PathClashes.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Shown.h"

namespace vantrel {
namespace {

// What a file is on the disk: an existing file's device and inode, or the
// absolute name of a file still to be made.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string absoluteName;  // empty for an existing file
  bool operator==(const FileIdentity&) const = default;
};

// The absolute name of the folder that holds path, with every link
// resolved; none where the folder does not exist.
std::optional<std::string> ResolvedName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get()) + "/" + name;
}

// The identity of the file at path; none for a terminal, a pipe, a device
// (nothing stored to replace) and a name that cannot be resolved (its write
// fails on its own).
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISBLK(info.st_mode)) {
      return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino, {}};
  }
  const std::optional<std::string> name = ResolvedName(path);
  if (!name) return std::nullopt;
  return FileIdentity{0, 0, *name};
}

// Whether path is a symbolic link to nothing. Writing through it would make
// a file wherever the link points, which another output or another user may
// have chosen; every output refuses it.
bool IsDanglingLink(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0 &&
         errno == ENOENT;
}

struct Use {
  std::string what;  // "the input", "the report", ...
  std::string path;
  FileIdentity identity;
  bool input;  // the input, which the report may be appended to
};

}  // namespace

void CheckPathClashes(const RunRequest& request) {
  std::vector<Use> uses;
  auto add = [&uses](const std::string& what, const std::string& path, bool appends, bool input) {
    if (!input && !appends && IsDanglingLink(path)) {
      throw EInOutError(CannotText("write", path, "a symbolic link to a missing file; nothing was written"));
    }
    const std::optional<FileIdentity> identity = IdentityOf(path);
    if (!identity) return;
    for (const Use& earlier : uses) {
      if (earlier.identity == *identity && !(earlier.input && appends)) {
        throw EPathClash(earlier.what + " " + ShownPath(earlier.path) + " and " + what + " " + ShownPath(path) +
                         " are the same file: give each its own");
      }
    }
    uses.push_back({what, path, *identity, input});
  };
  if (request.inputPath != "-") add("the input", request.inputPath, false, true);
  for (const auto& output : request.outputs) {
    for (const std::string& path : output->Paths()) add(output->Use(), path, output->Appends(), false);
  }
}

}  // namespace vantrel
