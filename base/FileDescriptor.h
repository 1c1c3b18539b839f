// FileDescriptor: owns one open file descriptor and closes it when it goes
// out of scope. Close() is for the paths that must know whether closing
// succeeded (a file written to); the destructor ignores a failed close,
// since it only runs on a path that is already failing or only read.
// ReadSome, ReadAll and WriteAll move bytes through a descriptor, retrying
// interrupted calls. On Windows the descriptor is the C runtime's, opened in
// binary mode, and the bytes move through its HANDLE.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>

#include "base/WindowsApi.h"
#endif

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Closes the descriptor; false (with errno set) when close reports an
  // error. The descriptor is released either way.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  void Reset() {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
      fd_ = -1;
    }
  }
  int fd_ = -1;
};

// Opens the file at path (UTF-8) for reading, in binary mode, not inherited
// by child processes: -1 with errno set on failure.
inline int OpenToRead(const std::string& path) {
#ifdef _WIN32
  return ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

// Reads up to size bytes at offset, or, without one, at the current
// position, retrying an interrupted read: the number read (0 at the end of
// the file), or -1 with errno set.
inline ssize_t ReadSome(int fd, char* into, std::size_t size, std::optional<off_t> offset = std::nullopt) {
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  const std::int64_t got = ReadHandle(handle, into, size, offset ? *offset : -1);
  if (got < 0) errno = ErrnoOf(::GetLastError());
  return static_cast<ssize_t>(got);
#else
  for (;;) {
    const ssize_t got = offset ? ::pread(fd, into, size, *offset) : ::read(fd, into, size);
    if (got >= 0 || errno != EINTR) return got;
  }
#endif
}

// Reads exactly size bytes at offset; false (with errno set, EIO for an
// early end of the file) when a read fails.
inline bool ReadAll(int fd, char* into, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ReadSome(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Writes all of text at offset, or, without one, at the current position,
// retrying short and interrupted writes; false (with errno set, EIO for a
// write that made no progress) when a write fails.
inline bool WriteAll(int fd, std::string_view text, std::optional<off_t> offset) {
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (WriteHandle(handle, text, offset ? *offset : -1)) return true;
  errno = ErrnoOf(::GetLastError());
  return false;
#else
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
#endif
}

}  // namespace vantrel
