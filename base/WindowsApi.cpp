// The Windows API boundary: UTF-16 names, error texts, positional I/O.
#include "base/WindowsApi.h"

#ifdef _WIN32

#include <algorithm>
#include <cerrno>
#include <climits>

namespace vantrel {

std::wstring Wide(std::string_view utf8) {
  // The conversion call fails on a length of 0, so empty input returns before it.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX));
  // With no output buffer the call only counts the UTF-16 units needed; the second call fills a
  // string of exactly that size. The length is passed explicitly, so the view needs no terminating
  // zero and none is counted.
  const int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX));
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(count), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the buffer argument, hence the cast of &text. IGNORE_INSERTS leaves marks such as %1
  // as they stand, since no arguments are passed for them.
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = size == 0 ? "" : Utf8(std::wstring_view(text, size));
  if (text != nullptr) ::LocalFree(text);
  // System messages end in a full stop and a line end: "Access is denied.\r\n" becomes "Access is
  // denied", ready to stand inside a longer message.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(code) : message;
}

int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    default: return EIO;
  }
}

namespace {

// An OVERLAPPED that places a synchronous read or write at offset.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED place{};
  // The 64-bit offset is split into two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  place.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  place.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return place;
}

// At most this many bytes per call (a DWORD counts them).
constexpr std::size_t kChunk = std::size_t{1} << 30;

}  // namespace

// Makes a single ReadFile call of at most kChunk bytes, so a count below size does not by itself
// mean the end of the file.
std::int64_t ReadHandle(HANDLE handle, char* into, std::size_t size, std::int64_t offset) {
  OVERLAPPED place = At(offset);
  DWORD got = 0;
  if (!::ReadFile(handle, into, static_cast<DWORD>(std::min(size, kChunk)), &got,
                  offset >= 0 ? &place : nullptr)) {
    const DWORD code = ::GetLastError();
    // A positional read starting at or past the end fails with ERROR_HANDLE_EOF, and a pipe whose
    // writer has closed fails with ERROR_BROKEN_PIPE; both count as a normal end.
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    return -1;
  }
  return got;
}

bool WriteHandle(HANDLE handle, std::string_view text, std::int64_t offset) {
  std::size_t done = 0;
  while (done < text.size()) {
    // The place moves on by what is already written: 2.5 GiB at offset 0 goes out at 0, 1 GiB and
    // 2 GiB if no write is short. For a negative offset it is not passed, and the handle's own
    // position advances instead.
    OVERLAPPED place = At(offset + static_cast<std::int64_t>(done));
    DWORD wrote = 0;
    if (!::WriteFile(handle, text.data() + done, static_cast<DWORD>(std::min(text.size() - done, kChunk)),
                     &wrote, offset >= 0 ? &place : nullptr)) {
      return false;
    }
    // A successful write of 0 bytes would repeat this loop forever. As the call did not fail, an
    // error code is set here for the caller to read.
    if (wrote == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += wrote;
  }
  return true;
}

}  // namespace vantrel

#endif
