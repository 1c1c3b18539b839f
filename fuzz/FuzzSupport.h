// Shared pieces of the fuzz harnesses: the fuzzed bytes as a file of their
// own (an anonymous memory file reached through /proc/self/fd), and the work
// budget that keeps one input within a fraction of a second.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "input/InputFile.h"

namespace vantrel::fuzzing {

// An anonymous in-memory file holding the given bytes; Path() opens it anew.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* bytes, std::size_t size) : fd_(::memfd_create("vantrel-fuzz", 0)) {
    if (fd_ < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t wrote = ::write(fd_, bytes + done, size - done);
      if (wrote <= 0) std::abort();
      done += static_cast<std::size_t>(wrote);
    }
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  std::string Contents() const {
    std::string text;
    char block[4096];
    for (off_t offset = 0;;) {
      const ssize_t got = ::pread(fd_, block, sizeof block, offset);
      if (got < 0) std::abort();
      if (got == 0) return text;
      text.append(block, static_cast<std::size_t>(got));
      offset += got;
    }
  }

 private:
  int fd_;
};

struct Header {
  int32_t nbAll, nbPop, rarefactionSize;
};

// The three header values as the reader will take them (blank-separated runs
// of at most 32 bytes, the data ending at the first byte 26), or nothing when
// one of them is malformed.
inline std::optional<Header> PeekHeader(const uint8_t* bytes, std::size_t size) {
  if (const void* mark = std::memchr(bytes, 26, size)) {
    size = static_cast<std::size_t>(static_cast<const uint8_t*>(mark) - bytes);
  }
  std::array<int32_t, 3> values{};
  std::size_t i = 0;
  for (int32_t& value : values) {
    while (i < size && bytes[i] <= 32) ++i;
    const std::size_t start = i;
    while (i < size && i - start < 32 && bytes[i] > 32) ++i;
    try {
      value = ParseHeaderInteger(
          std::string_view(reinterpret_cast<const char*>(bytes + start), i - start));
    } catch (const Exception&) {
      return std::nullopt;
    }
  }
  return Header{values[0], values[1], values[2]};
}

// Whether the table the header asks for fits the harness's budget: under a
// megabyte of table, and stages whose stated work (populations cubed, the
// rarefaction size per table cell) stays within about 10^7 steps. Larger
// tables are honest work in proportion to what the file asks for; the tests
// cover them through the memory guard and the rarefaction shortcuts.
inline bool WithinBudget(const Header& header) {
  const long double alleles = header.nbAll < 0 ? 0 : header.nbAll;
  const long double populations = header.nbPop < 0 ? 0 : header.nbPop;
  const long double n = header.rarefactionSize < 1 ? 1 : header.rarefactionSize;
  const long double cells = (alleles + 1) * (populations + 1);
  return cells <= (1 << 16) && populations <= 200 && cells * n <= (1L << 24);
}

}  // namespace vantrel::fuzzing
