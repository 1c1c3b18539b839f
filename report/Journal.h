// The rollback journal of the output file, as every platform writes and
// reads it: what puts the file back after an interrupted report, with a
// CRC-64 over all of it, so that a damaged journal is told from a whole one.
// Where it is kept and how it is made durable is the platform's part
// (report/AppendFile.cpp, report/AppendFile_windows.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

// The report starts at the first end-of-text mark among the file's last
// kEndOfTextWindow bytes, or at its end.
constexpr std::int64_t kEndOfTextWindow = 128;
// The journal of the file with inode N is "vantrel-journal-N" in the file's folder.
constexpr const char* kJournalPrefix = "vantrel-journal-";
constexpr const char* kJournalMagic = "VANTREL ROLLBACK JOURNAL 2\n";
// How many bytes before the report's offset the journal's context checksum covers.
constexpr std::int64_t kContextSize = 128;
// A journal holds a short header and at most 128 bytes: anything larger is
// not one of ours.
constexpr std::int64_t kJournalLimit = 4096;

// What puts the output file back: its old length, and the bytes from offset
// to that length that the report replaces (none for a plain append); and what
// tells that file from another one: its inode (on Windows its file index), its birth time where the file
// system keeps one, and a checksum of the bytes before offset, which no report
// ever changes.
struct Journal {
  std::uint64_t inode = 0;
  std::string born;
  std::int64_t length = 0;
  std::int64_t offset = 0;
  std::string context;
  std::string bytes;
};

// The checksum of the bytes that stand just before offset, of which tail
// (the file's bytes from tailStart to its end) holds at least kContextSize.
std::string ContextSum(const std::string& tail, std::int64_t tailStart, std::int64_t offset);

// The journal's text, its checksum line last.
std::string JournalText(const Journal& journal);

// The journal that text holds, or none when its sum does not match or it is
// not one.
std::optional<Journal> ParseJournal(const std::string& text);

// Raises EInOutError: the journal at journalPath is not used, for the reason
// why, and nothing was written.
[[noreturn]] void RefuseJournal(const std::string& journalPath, const std::string& why);

// The journal that text, read from journalPath, holds; refuses (above) text
// that is not a Vantrel journal or a damaged one. path: the output file.
Journal JournalFrom(const std::string& text, const std::string& path, const std::string& journalPath);

// Refuses the journal unless the file holds, just before the journal's
// offset, the bytes it was written after: before, the file's bytes from
// from to that offset, none when the file is now shorter than the offset.
// Otherwise another program changed the file since, and putting back the
// tail could damage it.
void CheckContext(const Journal& journal, const std::optional<std::string>& before, std::int64_t from,
                  const std::string& path, const std::string& journalPath);

}  // namespace vantrel
