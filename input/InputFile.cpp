#include "input/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "analysis/Arithmetic.h"
#include "analysis/Errors.h"

namespace vantrel {
namespace {

constexpr unsigned char kEndOfText = 26;
constexpr std::size_t kHeaderTokenLimit = 32;
constexpr std::size_t kCountTokenLimit = 64;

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
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EFichierEntreeEronne();
    struct stat info;
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd_);
      throw EFichierEntreeEronne();
    }
    // Blocks of up to a megabyte; a small file needs no more than its size.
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

  // Skips blanks, then takes up to limit non-blank bytes.
  std::string_view Token(std::size_t limit) {
    int byte;
    while ((byte = Peek()) >= 0 && IsBlank(static_cast<unsigned char>(byte))) Advance();
    token_.clear();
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
    if (got < 0) throw EInOutError(std::string("Read error: ") + std::strerror(errno), errno);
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
  Extended digits = 0;
  int64_t scale = 0;  // power of ten that the point and the exponent give
  for (; i < token.size() && IsDigit(token[i]); ++i) digits = digits * 10 + (token[i] - '0');
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && IsDigit(token[i]); ++i) {
      digits = digits * 10 + (token[i] - '0');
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
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      // Once the data has ended every value left reads as 0, which the new
      // table already holds: a short file with a huge header ends here.
      if (stream.Peek() < 0) return;
      data.Counts[a][p] = ParseCount(stream.Token(kCountTokenLimit));
    }
    if (data.NbAll > 0) stream.SkipLine();
  }
}

}  // namespace vantrel
