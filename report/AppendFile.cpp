#include "report/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/Errors.h"

namespace vantrel {
namespace {

constexpr char kEndOfText = 26;
constexpr off_t kEndOfTextWindow = 128;

[[noreturn]] void RaiseInOut(const std::string& what, const std::string& path, int code) {
  throw EInOutError(what + " '" + path + "': " + std::strerror(code), code);
}

// Writes all of text, at offset or, without one, at the current position,
// retrying short writes.
bool WriteAll(int fd, const std::string& text, std::optional<off_t> offset) {
  std::size_t done = 0;
  while (done < text.size()) {
    const char* from = text.data() + done;
    const std::size_t left = text.size() - done;
    const ssize_t wrote = offset ? ::pwrite(fd, from, left, *offset + static_cast<off_t>(done))
                                 : ::write(fd, from, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

void AppendToFile(const std::string& path, const std::string& text) {
  bool created = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) RaiseInOut("Cannot open the output file", path, errno);

  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    ::close(fd);
    RaiseInOut("Cannot open the output file", path, code);
  }
  if (!S_ISREG(info.st_mode)) {
    // A device or a pipe: plain appending, nothing to cut or restore.
    const bool wrote = WriteAll(fd, text, std::nullopt);
    const int code = errno;
    if (::close(fd) != 0 && wrote) RaiseInOut("Cannot close the output file", path, errno);
    if (!wrote) RaiseInOut("Cannot write the output file", path, code);
    return;
  }

  // The report starts at the first end-of-text mark among the last 128 bytes,
  // or at the end. The bytes it replaces are kept to be put back on failure.
  const off_t size = info.st_size;
  const off_t windowStart = std::max<off_t>(0, size - kEndOfTextWindow);
  std::string replaced(static_cast<std::size_t>(size - windowStart), '\0');
  off_t start = size;
  if (!replaced.empty() &&
      ::pread(fd, replaced.data(), replaced.size(), windowStart) == static_cast<ssize_t>(replaced.size())) {
    const std::size_t mark = replaced.find(kEndOfText);
    if (mark != std::string::npos) {
      start = windowStart + static_cast<off_t>(mark);
      replaced.erase(0, mark);
    } else {
      replaced.clear();
    }
  } else {
    replaced.clear();
  }

  const off_t end = start + static_cast<off_t>(text.size());
  const bool written = WriteAll(fd, text, start) && (end >= size || ::ftruncate(fd, end) == 0) &&
                       ::fsync(fd) == 0;
  const int code = errno;
  if (written) {
    if (::close(fd) != 0) RaiseInOut("Cannot close the output file", path, errno);
    return;
  }
  if (created) {
    ::close(fd);
    ::unlink(path.c_str());
  } else {
    // Put the file back as it was: the replaced tail, and the old length.
    (void)WriteAll(fd, replaced, start);
    (void)::ftruncate(fd, size);
    ::close(fd);
  }
  RaiseInOut("Cannot write the output file", path, code);
}

}  // namespace vantrel
