// The boundary to the Windows API, for the Windows sections of the platform
// modules: names go from the program's UTF-8 to UTF-16 (and back) here, so
// that non-ASCII file names work; an owned HANDLE; the system's text for an
// error code; positional reads and writes. Windows builds only.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel {

// UTF-8 to UTF-16 and back; a byte sequence that is not UTF-8 becomes U+FFFD.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The system's text for an error code (GetLastError), without its line end.
std::string ErrorText(DWORD code);

// Maps an error code to the closest errno value, for the code shared with
// POSIX systems that reports errno (EIO where none is close).
int ErrnoOf(DWORD code);

// Owns one HANDLE and closes it when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }

  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes the handle; false (GetLastError set) when closing failed.
  bool Close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return handle == INVALID_HANDLE_VALUE || handle == nullptr || ::CloseHandle(handle) != 0;
  }

 private:
  void Reset() {
    if (IsOpen()) {
      const DWORD saved = ::GetLastError();
      ::CloseHandle(handle_);
      ::SetLastError(saved);
    }
    handle_ = INVALID_HANDLE_VALUE;
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Reads up to size bytes at offset (or at the current position when offset
// is negative): the number read, 0 at the end of the file or pipe, -1 with
// GetLastError set on failure.
std::int64_t ReadHandle(HANDLE handle, char* into, std::size_t size, std::int64_t offset);

// Writes all of text at offset (or at the current position when offset is
// negative), retrying short writes; false with GetLastError set on failure.
bool WriteHandle(HANDLE handle, std::string_view text, std::int64_t offset);

}  // namespace vantrel

#endif
