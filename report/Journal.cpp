// The journal's text: writing it, and reading it back checked.
#include "report/Journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/Errors.h"
#include "base/Shown.h"

namespace vantrel {
namespace {

// CRC-64/XZ: detects every change of up to 64 adjacent bits, so every changed
// byte of a journal.
std::uint64_t Crc64(std::string_view text) {
  // Built once, on the first call: entry i is the effect of shifting the byte i out through eight
  // steps, which lets the loop below take a byte at a time.
  static const std::array<std::uint64_t, 256> table = [] {
    std::array<std::uint64_t, 256> entries{};
    for (std::uint64_t i = 0; i < 256; ++i) {
      std::uint64_t crc = i;
      // Bits leave at the low end, so the polynomial stands here in its bit-reversed form.
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xC96C5795D7870F42ull : 0);
      entries[i] = crc;
    }
    return entries;
  }();
  // Starting from all ones makes leading zero bytes count. Empty text gives 0.
  std::uint64_t crc = ~0ull;
  for (unsigned char c : text) crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string Hex(std::uint64_t value) {
  // Sixteen digits and the terminating null. The zero padding keeps every sum equally long, which
  // ParseJournal relies on to find the sum line.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIx64, value);
  return digits;
}

std::string SumLine(const std::string& body) { return "sum " + Hex(Crc64(body)) + "\n"; }

}  // namespace

std::string ContextSum(const std::string& tail, std::int64_t tailStart, std::int64_t offset) {
  // Near the start of the file there are fewer than kContextSize bytes to cover: with tailStart 0
  // and offset 50 the sum takes bytes 0 to 49. With tailStart 100 and offset 300, from is 172 and
  // the sum takes 128 bytes from index 72 of tail. The offset must not lie before tailStart.
  const std::int64_t from = std::max<std::int64_t>(tailStart, offset - kContextSize);
  return Hex(Crc64(std::string_view(tail).substr(static_cast<std::size_t>(from - tailStart),
                                                 static_cast<std::size_t>(offset - from))));
}

// ParseJournal expects these lines in exactly this order. It refuses an empty born or context, and
// a line feed inside either would break the line structure. The replaced bytes may hold anything,
// since their count is written ahead of them.
std::string JournalText(const Journal& journal) {
  std::string body = kJournalMagic;
  body += "inode " + std::to_string(journal.inode) + "\n";
  body += "born " + journal.born + "\n";
  body += "length " + std::to_string(journal.length) + "\n";
  body += "offset " + std::to_string(journal.offset) + "\n";
  body += "context " + journal.context + "\n";
  body += "bytes " + std::to_string(journal.bytes.size()) + "\n";
  body += journal.bytes + "\n";
  return body + SumLine(body);
}

std::optional<Journal> ParseJournal(const std::string& text) {
  // The sum line has the same length for any body, 21 characters, so an empty body serves to
  // measure it.
  const std::size_t sumSize = SumLine("").size();
  if (text.size() < sumSize) return std::nullopt;
  const std::string body = text.substr(0, text.size() - sumSize);
  // The sum is tested before any field is read, so a damaged length or count is never acted on.
  if (text.compare(body.size(), sumSize, SumLine(body)) != 0) return std::nullopt;
  if (body.rfind(kJournalMagic, 0) != 0) return std::nullopt;
  std::size_t at = std::strlen(kJournalMagic);
  // Reads the line at the cursor and moves the cursor past it, so calls must follow the order of
  // the lines in JournalText. An empty value counts as a failure.
  auto field = [&](const char* name, std::string& value) {
    const std::string prefix = std::string(name) + " ";
    const std::size_t end = body.find('\n', at);
    if (end == std::string::npos || body.compare(at, prefix.size(), prefix) != 0) return false;
    value = body.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
    return !value.empty();
  };
  auto number = [&](const char* name, long long& value) {
    std::string digits;
    if (!field(name, digits)) return false;
    char* stop = nullptr;
    errno = 0;
    value = std::strtoll(digits.c_str(), &stop, 10);
    // The digits must run to the end of the line: trailing characters, a negative number or one
    // too large for long long fail.
    return *stop == '\0' && errno == 0 && value >= 0;
  };
  Journal journal;
  long long inode = 0, length = 0, offset = 0, count = 0;
  // The tests run left to right and the last needs the cursor just after the bytes line. With
  // length 1000 and offset 900, count must be 100 and 101 characters must remain, the last being
  // the closing line feed.
  if (!number("inode", inode) || !field("born", journal.born) || !number("length", length) ||
      !number("offset", offset) || !field("context", journal.context) || !number("bytes", count) ||
      offset > length || count != length - offset ||
      body.size() != at + static_cast<std::size_t>(count) + 1) {
    return std::nullopt;
  }
  journal.inode = static_cast<std::uint64_t>(inode);
  journal.length = static_cast<std::int64_t>(length);
  journal.offset = static_cast<std::int64_t>(offset);
  journal.bytes = body.substr(at, static_cast<std::size_t>(count));
  return journal;
}

// The message promises that nothing was written, so call this only before the output file is
// changed.
void RefuseJournal(const std::string& journalPath, const std::string& why) {
  throw EInOutError("Cannot use the journal " + ShownPath(journalPath) + ": " + why + "; nothing was written");
}

Journal JournalFrom(const std::string& text, const std::string& path, const std::string& journalPath) {
  const std::string magic = kJournalMagic;
  // Text that is merely a beginning of the magic, even empty text, passes this test and is
  // reported below as damaged instead of as a foreign file.
  if (text.size() > static_cast<std::size_t>(kJournalLimit) ||
      (text.compare(0, magic.size(), magic) != 0 && magic.compare(0, text.size(), text) != 0)) {
    RefuseJournal(journalPath, "not a Vantrel journal");
  }
  const std::optional<Journal> journal = ParseJournal(text);
  if (!journal) {
    RefuseJournal(journalPath,
                  "it is damaged (its checksum does not match), so " + ShownPath(path) +
                      " cannot be put back from it");
  }
  return *journal;
}

void CheckContext(const Journal& journal, const std::optional<std::string>& before, std::int64_t from,
                  const std::string& path, const std::string& journalPath) {
  // A missing before is refused ahead of the dereference. It has to reach back kContextSize bytes
  // or to the start of the file, or the sum would cover fewer bytes than when the journal was
  // written.
  if (!before || ContextSum(*before, from, journal.offset) != journal.context) {
    RefuseJournal(journalPath,
                  "the output file " + ShownPath(path) +
                      " no longer holds the text that the journal was written after (another program "
                      "changed it)");
  }
}

}  // namespace vantrel
