#include "input/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "analysis/Arithmetic.h"
#include "base/Errors.h"
#include "base/ShownPath.h"

namespace vantrel {
namespace {

constexpr unsigned char kEndOfText = 26;
constexpr std::size_t kHeaderTokenLimit = 32;
constexpr std::size_t kCountTokenLimit = 64;
constexpr int32_t kPopulationsPerGroup = 64;

bool IsBlank(unsigned char byte) { return byte <= 32 && byte != kEndOfText; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Printable(std::string_view token) {
  std::string shown;
  for (unsigned char c : token) {
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      shown += "\\x";
      shown += hex[c >> 4];
      shown += hex[c & 15];
    }
  }
  return shown;
}

[[noreturn]] void Malformed(std::string_view token, const char* what) {
  throw EMalformedInput("Invalid numeric input: '" + Printable(token) + "' is not " + what);
}

// The file as a stream of bytes that ends at the first Ctrl-Z or at the end
// of the file, read in large blocks.
class ByteStream {
 public:
  explicit ByteStream(const std::string& path) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EFichierEntreeEronne();
    struct stat info;
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd_);
      throw EFichierEntreeEronne();
    }
    // A block of at most 1 MiB, no larger than the file needs.
    buffer_.resize(static_cast<std::size_t>(std::clamp<off_t>(info.st_size + 1, 1 << 12, 1 << 20)));
  }
  ~ByteStream() { ::close(fd_); }
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // The next byte, or -1 at the end of the data.
  int Peek() {
    if (position_ == size_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[position_]);
  }
  void Advance() { ++position_; }

  // Skips blanks, then takes up to limit non-blank bytes. A value that lies
  // whole inside the current block is returned in place, without a copy.
  std::string_view Token(std::size_t limit) {
    for (;;) {
      while (position_ < size_ && IsBlank(static_cast<unsigned char>(buffer_[position_]))) {
        ++position_;
      }
      if (position_ < size_) break;
      if (!Fill()) return {};
    }
    const std::size_t start = position_;
    const std::size_t stop = std::min(size_, start + limit);
    std::size_t end = start;
    while (end < stop && !IsBlank(static_cast<unsigned char>(buffer_[end]))) ++end;
    position_ = end;
    if (end < size_ || end - start == limit || ended_) {
      return std::string_view(buffer_.data() + start, end - start);
    }
    // The value runs on into the next block.
    token_.assign(buffer_.data() + start, end - start);
    int byte;
    while (token_.size() < limit && (byte = Peek()) >= 0 &&
           !IsBlank(static_cast<unsigned char>(byte))) {
      token_ += static_cast<char>(byte);
      Advance();
    }
    return token_;
  }

  // Reads through the next line end: CR LF, CR alone or LF alone.
  void SkipLine() {
    int byte;
    while ((byte = Peek()) >= 0) {
      Advance();
      if (byte == '\n') return;
      if (byte == '\r') {
        if (Peek() == '\n') Advance();
        return;
      }
    }
  }

 private:
  bool Fill() {
    if (ended_) return false;
    ssize_t got;
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      throw EInputReadError("Cannot read the input file " + ShownPath(path_) + ": " + std::strerror(errno),
                            errno);
    }
    if (got == 0) {
      ended_ = true;
      return false;
    }
    size_ = static_cast<std::size_t>(got);
    position_ = 0;
    if (const void* mark = std::memchr(buffer_.data(), kEndOfText, size_)) {
      size_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
      ended_ = true;
      return size_ > 0;
    }
    return true;
  }

  int fd_ = -1;
  std::string path_;
  std::vector<char> buffer_;
  std::size_t position_ = 0, size_ = 0;
  bool ended_ = false;
  std::string token_;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 10 to the power k in extended precision; exact up to 10^27.
Extended PowerOfTen(int k) {
  Extended result = 1, factor = 10;
  for (; k > 0; k >>= 1) {
    if (k & 1) result *= factor;
    factor *= factor;
  }
  return result;
}

}  // namespace

int32_t ParseHeaderInteger(std::string_view token) {
  if (token.empty()) return 0;
  std::size_t hexStart = 0;
  if (token[0] == '$' || token[0] == 'x' || token[0] == 'X') {
    hexStart = 1;
  } else if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    hexStart = 2;
  }
  if (hexStart > 0) {
    if (token.size() == hexStart) Malformed(token, "an integer");
    uint64_t value = 0;
    for (std::size_t i = hexStart; i < token.size(); ++i) {
      const int digit = HexDigit(token[i]);
      if (digit < 0) Malformed(token, "an integer");
      value = value * 16 + static_cast<uint64_t>(digit);
      if (value > 0xFFFFFFFFu) Malformed(token, "an integer within 32 bits");
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  std::size_t i = 0;
  const bool negative = token[0] == '-';
  if (token[0] == '+' || token[0] == '-') i = 1;
  if (i == token.size()) Malformed(token, "an integer");
  int64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    if (!IsDigit(token[i])) Malformed(token, "an integer");
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > int64_t{1} << 31) Malformed(token, "an integer within 32 bits");
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) Malformed(token, "an integer within 32 bits");
  return static_cast<int32_t>(value);
}

double ParseCount(std::string_view token) {
  if (token.empty()) return 0;
  std::size_t i = 0;
  const bool negative = token[0] == '-';
  if (token[0] == '+' || token[0] == '-') i = 1;
  if (i == token.size()) Malformed(token, "a number");
  // The digits accumulate as a whole number in extended precision. Up to
  // 2^64 that number is exact, so it is gathered in 64-bit integer
  // arithmetic until it would pass that bound, and in extended after.
  uint64_t wholeDigits = 0;
  Extended digits = 0;
  bool beyond64Bits = false;
  auto addDigit = [&](char c) {
    const int digit = c - '0';
    if (!beyond64Bits && wholeDigits <= (UINT64_MAX - 9) / 10) {
      wholeDigits = wholeDigits * 10 + static_cast<uint64_t>(digit);
      return;
    }
    if (!beyond64Bits) digits = static_cast<Extended>(wholeDigits);
    beyond64Bits = true;
    digits = digits * 10 + digit;
  };
  int64_t scale = 0;  // power of ten that the point and the exponent give
  for (; i < token.size() && IsDigit(token[i]); ++i) addDigit(token[i]);
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && IsDigit(token[i]); ++i) {
      addDigit(token[i]);
      --scale;
    }
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    const bool negativeExponent = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (i == token.size() || !IsDigit(token[i])) Malformed(token, "a number");
    int64_t exponent = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i) {
      exponent = std::min<int64_t>(exponent * 10 + (token[i] - '0'), 1000000);
    }
    scale += negativeExponent ? -exponent : exponent;
  }
  if (i != token.size()) Malformed(token, "a number");
  if (scale == 0 && !beyond64Bits) {
    // A whole number within 64 bits: one rounding to double, as from extended.
    const double whole = static_cast<double>(wholeDigits);
    return negative ? -whole : whole;
  }
  if (!beyond64Bits) digits = static_cast<Extended>(wholeDigits);
  Extended value = digits;
  if (digits != 0) {
    // Beyond these bounds the value is certainly out of the double range, or
    // certainly below its smallest denormal.
    if (scale > 5000) throw EOverflow();
    if (scale < -5000) return negative ? -0.0 : 0.0;
    value = scale >= 0 ? digits * PowerOfTen(static_cast<int>(scale))
                       : digits / PowerOfTen(static_cast<int>(-scale));
  }
  return Store(negative ? -value : value);
}

void ReadInputFile(AnalysisData& data, const std::string& path) {
  ByteStream stream(path);
  data.NbAll = ParseHeaderInteger(stream.Token(kHeaderTokenLimit));
  data.NbPop = ParseHeaderInteger(stream.Token(kHeaderTokenLimit));
  data.RarefactionSize = ParseHeaderInteger(stream.Token(kHeaderTokenLimit));
  stream.SkipLine();
  if (data.NbPop <= 2) throw EOutOfRange("n");
  EnsureMemoryFor(data.NbAll, data.NbPop);
  data.Counts = Rtens4(static_cast<std::size_t>(data.NbAll) + 1,
                       static_cast<std::size_t>(data.NbPop) + 1);
  if (data.NbAll <= 0) return;
  // The file lists the counts population by population while Counts is
  // stored allele by allele: a group of populations is read into a buffer
  // and then written row by row, so that the writes stay in cache.
  const std::size_t alleles = static_cast<std::size_t>(data.NbAll);
  std::vector<double> group(kPopulationsPerGroup * alleles);
  for (int32_t first = 1; first <= data.NbPop; first += kPopulationsPerGroup) {
    const int32_t last = static_cast<int32_t>(
        std::min<int64_t>(data.NbPop, int64_t{first} + kPopulationsPerGroup - 1));
    std::size_t read = 0;
    auto storeGroup = [&] {  // the populations read, the last one maybe in part
      const std::size_t whole = read / alleles, part = read % alleles;
      // 8 alleles at a time: one cache line of a population in the group.
      for (std::size_t a0 = 0; a0 < alleles; a0 += 8) {
        const std::size_t a1 = std::min(alleles, a0 + 8);
        for (std::size_t j = 0; j <= whole && j * alleles < read; ++j) {
          const std::size_t end = j < whole ? a1 : std::min(a1, part);
          for (std::size_t a = a0; a < end; ++a) {
            data.Counts[a + 1][first + static_cast<int32_t>(j)] = group[j * alleles + a];
          }
        }
      }
    };
    try {
      for (int32_t p = first; p <= last; ++p) {
        for (std::size_t a = 0; a < alleles; ++a) {
          // Once the data has ended every value left reads as 0, which the
          // new table already holds: a short file with a huge header ends here.
          if (stream.Peek() < 0) {
            storeGroup();
            return;
          }
          group[read++] = ParseCount(stream.Token(kCountTokenLimit));
        }
        stream.SkipLine();
      }
    } catch (...) {  // the counts before the failed value stay read
      storeGroup();
      throw;
    }
    storeGroup();
  }
}

}  // namespace vantrel
