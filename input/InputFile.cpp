#include "input/InputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Arithmetic.h"
#include "base/Errors.h"
#include "base/FileDescriptor.h"
#include "base/Shown.h"
#include "base/TextMarks.h"
#include "base/MemoryGuard.h"
#include "base/Sha256.h"
#include "base/Shown.h"

namespace vantrel {
namespace {

constexpr std::size_t kHeaderTokenLimit = 32;
constexpr std::size_t kCountTokenLimit = 64;
constexpr int32_t kPopulationsPerGroup = 64;

bool IsBlank(unsigned char byte) { return byte <= 32 && byte != kEndOfText; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Malformed(std::string_view token, const char* what) {
  throw EMalformedInput("Invalid numeric input: " + ShownName(token) + " is not " + what);
}

// The file as a stream of bytes that ends at the first Ctrl-Z or at the end
// of the file, read in large blocks, or bytes already in memory. It counts
// line ends (CR LF, CR alone, LF alone) only when asked where it stands.
class ByteStream {
 public:
  explicit ByteStream(const std::string& path)
      : ByteStream(FileDescriptor(OpenToRead(path)), {}, path) {}
  // An open file whose first bytes were read already: start is the first
  // block, the rest is read from the file.
  ByteStream(FileDescriptor file, std::string_view start, const std::string& path)
      : file_(std::move(file)), path_(path) {
    if (!file_.IsOpen()) throw EFichierEntreeEronne();
    struct stat info;
    if (::fstat(file_.Get(), &info) != 0 || S_ISDIR(info.st_mode)) throw EFichierEntreeEronne();
    // A block of at most 1 MiB, no larger than the file needs.
    buffer_.resize(static_cast<std::size_t>(std::clamp<off_t>(info.st_size + 1, 1 << 12, 1 << 20)));
    TakeFirstBlock(start);
    sha_.Add(start);
  }
  // The whole data at once: one block, and nothing more to read.
  explicit ByteStream(std::string_view bytes) : ended_(true) { TakeFirstBlock(bytes); }
  // The next byte, or -1 at the end of the data.
  int Peek() {
    if (position_ == size_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[position_]);
  }
  void Advance() { ++position_; }

  // Skips blanks; false when only blanks remain before the end of the data.
  bool SkipBlanks() {
    int byte;
    while ((byte = Peek()) >= 0 && IsBlank(static_cast<unsigned char>(byte))) Advance();
    return byte >= 0;
  }

  // Skips blanks, then takes up to limit non-blank bytes. A value that lies
  // whole inside the current block is returned in place, without a copy.
  [[gnu::always_inline]] std::string_view Token(std::size_t limit) {
    for (;;) {
      while (position_ < size_ && IsBlank(static_cast<unsigned char>(buffer_[position_]))) {
        ++position_;
      }
      if (position_ < size_) break;
      if (!Fill()) return {};
    }
    const std::size_t start = position_;
    tokenStart_ = blockStart_ + start;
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

  // Reads through the next line end: CR LF, CR alone or LF alone. Returns
  // the bytes before the line end.
  std::string SkipLine() {
    std::string rest;
    int byte;
    while ((byte = Peek()) >= 0) {
      Advance();
      if (byte == '\n') return rest;
      if (byte == '\r') {
        if (Peek() == '\n') Advance();
        return rest;
      }
      rest += static_cast<char>(byte);
    }
    return rest;
  }

  // The number of the line that the next byte stands on, from 1.
  int64_t Line() {
    CountLineEnds(position_);
    return line_;
  }

  // The SHA-256 of every byte of an open file: what was read, then the rest
  // of the file (after the data's end, or after a Ctrl-Z), read now.
  std::string FileDigest() {
    for (;;) {
      const ssize_t got = ReadSome(file_.Get(), buffer_.data(), buffer_.size());
      if (got < 0) throw EInputReadError(CannotText("read the input file", path_, errno));
      if (got == 0) return sha_.HexDigest();
      sha_.Add({buffer_.data(), static_cast<std::size_t>(got)});
    }
  }

  // The column, from 1 and in bytes, where the last value taken starts; the
  // stream must still stand on that value's line.
  int64_t TokenColumn() {
    CountLineEnds(position_);
    return static_cast<int64_t>(tokenStart_ - lineStart_) + 1;
  }

 private:
  // Makes bytes the current block, cut at a byte 26.
  void TakeFirstBlock(std::string_view bytes) {
    if (buffer_.size() < bytes.size()) buffer_.resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer_.begin());
    const void* mark = std::memchr(buffer_.data(), kEndOfText, bytes.size());
    size_ = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data()) : bytes.size();
    if (mark) ended_ = true;
  }

  bool Fill() {
    if (ended_) return false;
    CountLineEnds(size_);
    const ssize_t got = ReadSome(file_.Get(), buffer_.data(), buffer_.size());
    if (got < 0) throw EInputReadError(CannotText("read the input file", path_, errno));
    blockStart_ += size_;
    if (got == 0) {
      ended_ = true;
      return false;
    }
    size_ = static_cast<std::size_t>(got);
    sha_.Add({buffer_.data(), size_});
    position_ = 0;
    counted_ = 0;
    if (const void* mark = std::memchr(buffer_.data(), kEndOfText, size_)) {
      size_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
      ended_ = true;
      return size_ > 0;
    }
    return true;
  }

  // Adds the line ends of the block up to end; a CR LF split between two
  // counts (or two blocks) is one line end.
  void CountLineEnds(std::size_t end) {
    if (end <= counted_) return;
    const char* first = buffer_.data() + counted_;
    const char* last = buffer_.data() + end;
    // Line ends are far apart in a table: memchr finds each one fast.
    auto find = [last](const char* from, char byte) {
      return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(last - from)));
    };
    int64_t ends = 0;
    for (const char* lf = first; (lf = find(lf, '\n')); ++lf) ++ends;
    if (crBefore_ && *first == '\n') --ends;
    for (const char* cr = first; (cr = find(cr, '\r')); ++cr) {
      if (cr + 1 == last || cr[1] != '\n') ++ends;
    }
    crBefore_ = last[-1] == '\r';
    line_ += ends;
    for (const char* at = last; at != first; --at) {
      if (at[-1] == '\n' || at[-1] == '\r') {
        lineStart_ = blockStart_ + static_cast<std::size_t>(at - buffer_.data());
        break;
      }
    }
    counted_ = end;
  }

  FileDescriptor file_;
  Sha256 sha_;  // of the bytes read from file_
  std::string path_;  // for messages
  std::vector<char> buffer_;
  std::size_t position_ = 0, size_ = 0;
  bool ended_ = false;
  std::string token_;
  // Line ends counted in the current block before counted_.
  std::size_t counted_ = 0;
  int64_t line_ = 1;
  bool crBefore_ = false;  // the byte before counted_ is a CR
  // Offsets from the start of the data: of the current block, of the line
  // counted last, and of the last value taken.
  std::size_t blockStart_ = 0, lineStart_ = 0, tokenStart_ = 0;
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

namespace {

// A value of the count grammar with a digit, even one beyond the double
// range: what the checks for numbers beyond the table count as a number
// (not words, not "." alone).
bool IsNumber(std::string_view token) {
  if (std::none_of(token.begin(), token.end(), IsDigit)) return false;
  try {
    ParseCount(token);
  } catch (const EMalformedInput&) {
    return false;
  } catch (const EMathError&) {
  }
  return true;
}

// The numbers among the blank-separated values of a text.
std::vector<std::string_view> NumbersIn(std::string_view text) {
  std::vector<std::string_view> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start && IsNumber(text.substr(start, i - start))) {
      numbers.push_back(text.substr(start, i - start));
    }
  }
  return numbers;
}

// Up to five numbers of up to 20 bytes each, quoted, with "..." where
// there is more.
std::string Quoted(const std::vector<std::string_view>& numbers) {
  constexpr std::size_t kShown = 5, kShownBytes = 20;
  std::string text;
  for (std::size_t i = 0; i < std::min(numbers.size(), kShown); ++i) {
    text.append(i == 0 ? "" : " ").append(Escaped(numbers[i].substr(0, kShownBytes)));
    if (numbers[i].size() > kShownBytes) text.append("...");
  }
  return "\"" + text + (numbers.size() > kShown ? " ..." : "") + "\"";
}

// Notices what the read leaves out, without changing what is read: numbers
// after a population's last count on its line, and lines of numbers after
// the last population. One warning for each kind, naming the first line.
class SkippedNumbers {
 public:
  explicit SkippedNumbers(const std::string& name) : name_(name) {}

  void AfterPopulation(int32_t population, int64_t line, std::string_view rest, int32_t nbAll) {
    const std::vector<std::string_view> numbers = NumbersIn(rest);
    if (numbers.empty() || longLines_++ > 0) return;
    longLine_ = PlaceText(name_, line) + ": more numbers on the line than the header's " +
                std::to_string(nbAll) + " alleles: " + Quoted(numbers) +
                " after the counts of population " + std::to_string(population) +
                (numbers.size() == 1 ? " is" : " are") +
                " ignored (a population name written in front of the counts would be read as a count)";
  }

  void AfterTable(int64_t line, std::string_view text) {
    if (NumbersIn(text).empty()) return;
    if (extraLines_++ == 0) firstExtraLine_ = line;
  }

  void AddTo(InputTable& table) const {
    if (longLines_ > 1) {
      table.Warnings.push_back(longLine_ + "; " + std::to_string(longLines_ - 1) +
                               (longLines_ == 2 ? " more line holds" : " more lines hold") +
                               " extra numbers too");
    } else if (longLines_ == 1) {
      table.Warnings.push_back(longLine_);
    }
    if (extraLines_ > 0) {
      table.Warnings.push_back(
          PlaceText(name_, firstExtraLine_) + ": " + std::to_string(extraLines_) +
          (extraLines_ == 1 ? " line" : " lines") + " of numbers after the header's " +
          std::to_string(table.NbPop) + " populations " + (extraLines_ == 1 ? "is" : "are") +
          " ignored");
    }
  }

 private:
  const std::string& name_;
  std::string longLine_;
  int64_t longLines_ = 0, extraLines_ = 0, firstExtraLine_ = 0;
};

InputTable ReadNative(ByteStream& stream, const std::string& name) {
  InputTable table;
  table.NbAll = ParseHeaderInteger(stream.Token(kHeaderTokenLimit));
  table.NbPop = ParseHeaderInteger(stream.Token(kHeaderTokenLimit));
  table.RarefactionSize = ParseHeaderInteger(stream.Token(kHeaderTokenLimit));
  stream.SkipLine();
  if (table.NbPop <= 2) throw ETooFewPopulations();
  EnsureTableFits(table.NbAll, table.NbPop);
  table.Counts = Rtens4(static_cast<std::size_t>(table.NbAll) + 1,
                       static_cast<std::size_t>(table.NbPop) + 1);
  table.PopulationLines.assign(static_cast<std::size_t>(table.NbPop) + 1, 0);
  if (table.NbAll <= 0) return table;
  SkippedNumbers skipped(name);
  // The file lists the counts population by population while Counts is
  // stored allele by allele: a group of populations is read into a buffer
  // and then written row by row, so that the writes stay in cache.
  const std::size_t alleles = static_cast<std::size_t>(table.NbAll);
  std::vector<double> group(kPopulationsPerGroup * alleles);
  for (int32_t first = 1; first <= table.NbPop; first += kPopulationsPerGroup) {
    const int32_t last = static_cast<int32_t>(
        std::min<int64_t>(table.NbPop, int64_t{first} + kPopulationsPerGroup - 1));
    std::size_t read = 0;
    auto storeGroup = [&] {  // the populations read, the last one maybe in part
      const std::size_t whole = read / alleles, part = read % alleles;
      // 8 alleles at a time: one cache line of a population in the group.
      for (std::size_t a0 = 0; a0 < alleles; a0 += 8) {
        const std::size_t a1 = std::min(alleles, a0 + 8);
        for (std::size_t j = 0; j <= whole && j * alleles < read; ++j) {
          const std::size_t end = j < whole ? a1 : std::min(a1, part);
          for (std::size_t a = a0; a < end; ++a) {
            table.Counts[a + 1][first + static_cast<int32_t>(j)] = group[j * alleles + a];
          }
        }
      }
    };
    for (int32_t p = first; p <= last; ++p) {
      if (stream.SkipBlanks()) table.PopulationLines[static_cast<std::size_t>(p)] = stream.Line();
      for (std::size_t a = 0; a < alleles; ++a) {
        // Once the data has ended every value left reads as 0, which the
        // new table already holds: a short file with a huge header ends here.
        if (stream.Peek() < 0) {
          storeGroup();
          skipped.AddTo(table);
          return table;
        }
        group[read++] = ParseCount(stream.Token(kCountTokenLimit));
      }
      const int64_t line = stream.Line();
      skipped.AfterPopulation(p, line, stream.SkipLine(), table.NbAll);
    }
    storeGroup();
  }
  // The rest of the data is not part of the table; it is only looked at.
  while (stream.Peek() >= 0) {
    const int64_t line = stream.Line();
    skipped.AfterTable(line, stream.SkipLine());
  }
  skipped.AddTo(table);
  return table;
}

// The read, with a malformed value's place put in front of its message.
InputTable ReadNativePlaced(ByteStream& stream, const std::string& name) {
  try {
    return ReadNative(stream, name);
  } catch (const EMalformedInput& failure) {
    throw EMalformedInput(PlaceText(name, stream.Line(), stream.TokenColumn()) + ": " + failure.what());
  }
}

// The read of an open file, with the digest of all its bytes.
InputTable ReadNativeFile(ByteStream& stream, const std::string& path) {
  InputTable table = ReadNativePlaced(stream, path);
  table.InputSha256 = stream.FileDigest();
  return table;
}

}  // namespace

InputTable ReadInputFile(const std::string& path) {
  ByteStream stream(path);
  return ReadNativeFile(stream, path);
}

InputTable ReadInputRest(FileDescriptor file, std::string_view start, const std::string& path) {
  ByteStream stream(std::move(file), start, path);
  return ReadNativeFile(stream, path);
}

InputTable ReadInputBytes(std::string_view bytes, const std::string& name) {
  ByteStream stream(bytes);
  return ReadNativePlaced(stream, name);
}

}  // namespace vantrel
