// Files written whole through a synced temporary file and a rename: POSIX
// rename, or on Windows MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH.
#include "base/WholeFiles.h"

#ifdef _WIN32
#include <process.h>

#include "base/WindowsApi.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "base/Errors.h"
#include "base/Shown.h"
#include "base/StopRequest.h"

namespace vantrel {
namespace {

// How many names a temporary file tries before the folder counts as full of
// leftovers.
constexpr int kTemporaryNameAttempts = 100;

[[noreturn]] void Raise(const std::string& path, const std::string& cause) {
  throw EInOutError(CannotText("write", path, cause));
}

// The name of a temporary file, removed with it unless it was released.
class TemporaryName {
 public:
  TemporaryName() = default;
  TemporaryName(TemporaryName&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TemporaryName& operator=(TemporaryName&&) = delete;
  ~TemporaryName() {
#ifdef _WIN32
    if (!path_.empty()) ::DeleteFileW(Wide(path_).c_str());
#else
    if (!path_.empty()) ::unlink(path_.c_str());
#endif
  }
  void Set(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

#ifdef _WIN32

// One file whose new text is complete and flushed in a temporary file beside
// it, waiting to be moved over it.
class PendingFile {
 public:
  explicit PendingFile(const FileText& file) : shown_(file.path), target_(file.path) {
    const std::wstring named = Wide(target_);
    const DWORD attributes = ::GetFileAttributesW(named.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) Raise(shown_, "not a regular file");
      // A symbolic link is followed: its target is the file replaced.
      Handle existing(::CreateFileW(named.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!existing.IsOpen()) {
        const DWORD code = ::GetLastError();
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)) {
          Raise(shown_, "a symbolic link to a missing file");
        }
        Raise(shown_, ErrorText(code));
      }
      if (::GetFileType(existing.Get()) != FILE_TYPE_DISK) Raise(shown_, "not a regular file");
      wchar_t resolved[32768];
      const DWORD size = ::GetFinalPathNameByHandleW(existing.Get(), resolved, 32768, FILE_NAME_NORMALIZED);
      if (size == 0 || size >= 32768) Raise(shown_, ErrorText(::GetLastError()));
      target_ = Utf8(std::wstring_view(resolved, size));
    } else if (const DWORD code = ::GetLastError(); code != ERROR_FILE_NOT_FOUND) {
      Raise(shown_, ErrorText(code));
    }

    const std::size_t slash = target_.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = target_.substr(folder.size());
    Handle out;
    for (int attempt = 0; !out.IsOpen(); ++attempt) {
      std::string candidate =
          folder + "." + base + "." + std::to_string(::_getpid()) + "-" + std::to_string(attempt) + ".tmp";
      out = Handle(::CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
      if (out.IsOpen()) {
        temporary_.Set(std::move(candidate));
      } else if (const DWORD code = ::GetLastError();
                 (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) ||
                 attempt + 1 == kTemporaryNameAttempts) {
        Raise(shown_, ErrorText(code));
      }
    }
    if (!(WriteHandle(out.Get(), file.text, 0) && ::FlushFileBuffers(out.Get()) && out.Close())) {
      Raise(shown_, ErrorText(::GetLastError()));
    }
  }

  // Puts the new text in place under the file's name.
  void Commit() {
    if (!::MoveFileExW(Wide(temporary_.Path()).c_str(), Wide(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      Raise(shown_, ErrorText(::GetLastError()));
    }
    temporary_.Release();
  }

 private:
  std::string shown_;   // the name as given, for messages
  std::string target_;  // the file replaced, symbolic links resolved
  TemporaryName temporary_;
};

#else

[[noreturn]] void RaiseErrno(const std::string& path, int code) {
  throw EInOutError(CannotText("write", path, code));
}

// One file whose new text is complete and synced in a temporary file beside
// it, waiting to be renamed over it.
class PendingFile {
 public:
  explicit PendingFile(const FileText& file) : shown_(file.path), target_(file.path) {
    std::optional<mode_t> keptMode;
    struct stat info;
    if (::stat(target_.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) Raise(shown_, "not a regular file");
      // A symbolic link is followed: its target is the file replaced.
      char* resolved = ::realpath(target_.c_str(), nullptr);
      if (resolved == nullptr) RaiseErrno(shown_, errno);
      target_ = resolved;
      std::free(resolved);
      keptMode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
      RaiseErrno(shown_, errno);
    } else if (::lstat(target_.c_str(), &info) == 0) {
      // A symbolic link to a missing file: the file would be made wherever it points.
      Raise(shown_, "a symbolic link to a missing file");
    }

    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = target_.substr(folder.size());
    FileDescriptor out;
    for (int attempt = 0; !out.IsOpen(); ++attempt) {
      std::string candidate =
          folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
      out = FileDescriptor(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (out.IsOpen()) {
        temporary_.Set(std::move(candidate));
      } else if (errno != EEXIST || attempt + 1 == kTemporaryNameAttempts) {
        RaiseErrno(shown_, errno);
      }
    }
    const bool written = WriteAll(out.Get(), file.text, std::nullopt) &&
                         (!keptMode || ::fchmod(out.Get(), *keptMode) == 0) && ::fsync(out.Get()) == 0 &&
                         out.Close();
    if (!written) RaiseErrno(shown_, errno);
  }

  // Puts the new text in place under the file's name.
  void Commit() {
    if (::rename(temporary_.Path().c_str(), target_.c_str()) != 0) RaiseErrno(shown_, errno);
    temporary_.Release();
  }

 private:
  std::string shown_;   // the name as given, for messages
  std::string target_;  // the file replaced, symbolic links resolved
  TemporaryName temporary_;
};

#endif

}  // namespace

void WriteFilesWhole(const std::vector<FileText>& files) {
  std::vector<PendingFile> pending;
  pending.reserve(files.size());
  for (const FileText& file : files) pending.emplace_back(file);
  // A stop asked for by now leaves every file as it was.
  HonourStopRequest();
  for (PendingFile& file : pending) file.Commit();
}

}  // namespace vantrel
