// Appending to the output file (report/AppendFile): the end-of-text mark
// rule, the lock, the rollback journal and its recovery, and the kinds of
// file that are written plainly or refused. The same under other processes,
// kills and injected faults: test_robustness.cpp.
#include "report/AppendFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/FileDescriptor.h"
#include "base/Shown.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The message of the EInOutError that statement raises.
template <typename Statement>
std::string FailureOf(Statement statement) {
  try {
    statement();
  } catch (const EInOutError& failure) {
    return failure.what();
  }
  ADD_FAILURE() << "no input/output failure";
  return "";
}

// CRC-64/XZ, bit by bit.
std::uint64_t Crc64(const std::string& text) {
  std::uint64_t crc = ~0ull;
  for (unsigned char c : text) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xC96C5795D7870F42ull & (0 - (crc & 1)));
  }
  return ~crc;
}

std::string Hex(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIx64, value);
  return digits;
}

std::uint64_t InodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// The file's birth time as the journal records it.
std::string BornOf(const std::string& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0) {
    return "unknown";
  }
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%09u", static_cast<long long>(info.stx_btime.tv_sec),
                info.stx_btime.tv_nsec);
  return text;
}

// A journal as docs/robustness.md describes it, written by hand, of a run
// that started on the file at path when it held before and wrote its report
// at offset.
std::string JournalFor(const std::string& path, const std::string& before, std::size_t offset,
                       const std::string& born) {
  const std::size_t from = offset > 128 ? offset - 128 : 0;
  const std::string body = "VANTREL ROLLBACK JOURNAL 2\ninode " + std::to_string(InodeOf(path)) +
                           "\nborn " + born + "\nlength " + std::to_string(before.size()) +
                           "\noffset " + std::to_string(offset) + "\ncontext " +
                           Hex(Crc64(before.substr(from, offset - from))) + "\nbytes " +
                           std::to_string(before.size() - offset) + "\n" + before.substr(offset) + "\n";
  return body + "sum " + Hex(Crc64(body)) + "\n";
}

std::string JournalFor(const std::string& path, const std::string& before, std::size_t offset) {
  return JournalFor(path, before, offset, BornOf(path));
}

// The output file left by a run that died half-way through its report, with
// its journal: "earlier" followed by an end-of-text mark and a tail, the
// report begun over the mark.
struct TornRun {
  std::string path, before = "earlier\x1A" "tail";
  explicit TornRun(const std::string& output) : path(output) {
    WriteFile(path, "earlierHALF A REPO");
    WriteFile(JournalPath(path), JournalFor(path, before, 7));
  }
};

TEST(Crc64, GivesTheCheckValue) { EXPECT_EQ(0x995DC9BBDF1939FAull, Crc64("123456789")); }

TEST(AppendToFile, AppendsAfterTheLastByte) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"no line end at the end", "earlier text", "earlier textREPORT"},
      {"an end-of-text mark near the end", "earlier\r\n\x1A" "left over", "earlier\r\nREPORT"},
      {"only the first mark counts", "a\x1A" "b\x1A" "c", "aREPORT"},
      {"a mark far from the end stays", "\x1A" + std::string(200, 'x'),
       "\x1A" + std::string(200, 'x') + "REPORT"},
      {"a mark just inside the last 128 bytes", "y\x1A" + std::string(127, 'x'), "yREPORT"},
      {"a mark just outside the last 128 bytes", "\x1A" + std::string(128, 'x'),
       "\x1A" + std::string(128, 'x') + "REPORT"},
      {"a tail longer than the report", "z\x1A" + std::string(100, 'x'), "zREPORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("out.txt");
    WriteFile(path, c.before);
    AppendToFile(path, "REPORT");
    EXPECT_EQ(c.after, ReadFile(path));
  }
  AppendToFile(dir.File("new.txt"), "REPORT");
  AppendToFile(dir.File("new.txt"), "AGAIN");
  EXPECT_EQ("REPORTAGAIN", ReadFile(dir.File("new.txt")));
}

TEST(AppendToFile, LeavesTheFileAsItWasOnFailure) {
  TempDir dir;
  EXPECT_THROW(AppendToFile(dir.File("missing-folder/out.txt"), "REPORT"), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing-folder")));
  try {
    AppendToFile(dir.File("missing-folder/out.txt"), "REPORT");
  } catch (const EInOutError& failure) {
    EXPECT_NE(std::string::npos, std::string(failure.what()).find("No such file or directory"));
  }
  EXPECT_THROW(AppendToFile("/dev/full", "REPORT"), EInOutError);
  // A file that opens but takes no writes, even from root.
  const std::string procBefore = ReadFile("/proc/version");
  EXPECT_THROW(AppendToFile("/proc/version", "REPORT"), EInOutError);
  EXPECT_EQ(procBefore, ReadFile("/proc/version"));
  // A path under a regular file can be neither opened nor created, even by root.
  WriteFile(dir.File("plain"), "data");
  EXPECT_THROW(AppendToFile(dir.File("plain/out.txt"), "REPORT"), EInOutError);
  EXPECT_EQ("data", ReadFile(dir.File("plain")));
  if (geteuid() != 0) {
    WriteFile(dir.File("read-only.txt"), "kept\x1A");
    chmod(dir.File("read-only.txt").c_str(), 0444);
    EXPECT_THROW(AppendToFile(dir.File("read-only.txt"), "REPORT"), EInOutError);
    EXPECT_EQ("kept\x1A", ReadFile(dir.File("read-only.txt")));
  }
}

TEST(AppendToFile, LeavesNoJournalBehind) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  WriteFile(path, "earlier\x1A" "tail");
  AppendToFile(path, "REPORT");
  EXPECT_EQ("earlierREPORT", ReadFile(path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
  EXPECT_EQ(dir.File("vantrel-journal-" + std::to_string(InodeOf(path))), JournalPath(path));
  EXPECT_EQ("Nothing to recover in " + ShownPath(path), RecoverFile(path));
}

// A journal left by a run that died after changing the file: the next run,
// or RecoverFile, puts the file back first.
TEST(AppendToFile, PutsTheFileBackFromAJournalFirst) {
  TempDir dir;
  const TornRun torn(dir.File("out.txt"));
  AppendToFile(torn.path, "REPORT");
  EXPECT_EQ("earlierREPORT", ReadFile(torn.path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(torn.path)));

  TornRun again(torn.path);
  EXPECT_EQ("Put " + ShownPath(torn.path) + " back as it was before an interrupted run",
            RecoverFile(torn.path));
  EXPECT_EQ(torn.before, ReadFile(torn.path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(torn.path)));
  // Recovering twice changes nothing.
  EXPECT_EQ("Nothing to recover in " + ShownPath(torn.path), RecoverFile(torn.path));
  EXPECT_EQ(torn.before, ReadFile(torn.path));

  // A plain append cut short: the journal holds the old length only.
  WriteFile(torn.path, "earlierPARTIAL");
  WriteFile(JournalPath(torn.path), JournalFor(torn.path, "earlier", 7));
  RecoverFile(torn.path);
  EXPECT_EQ("earlier", ReadFile(torn.path));
  EXPECT_EQ("Nothing to recover: " + ShownPath(dir.File("gone.txt")) + " does not exist",
            RecoverFile(dir.File("gone.txt")));
}

// The journal belongs to the file, not to its name: a run through a hard
// link in the same folder finds the journal of a run through the other name.
TEST(AppendToFile, AHardLinkFindsTheSameJournal) {
  TempDir dir;
  const TornRun torn(dir.File("A.txt"));
  std::filesystem::create_hard_link(torn.path, dir.File("H.txt"));
  EXPECT_EQ(JournalPath(torn.path), JournalPath(dir.File("H.txt")));
  AppendToFile(dir.File("H.txt"), "REPORT");
  EXPECT_EQ("earlierREPORT", ReadFile(torn.path));
  EXPECT_EQ("Nothing to recover in " + ShownPath(torn.path), RecoverFile(torn.path));
  EXPECT_EQ((std::set<std::string>{"A.txt", "H.txt"}), testing::FolderNames(dir.File("")));
}

// Whatever stands under the journal's name and cannot be used as this file's
// journal is neither used nor removed: the run and RecoverFile fail, saying
// why, and the file stays as it is. (A FIFO there: in test_robustness, where
// a run that waits for it is killed instead of hanging the test.)
TEST(AppendToFile, KeepsAndReportsAJournalItCannotUse) {
  const struct Case {
    const char* name;
    std::function<void(const TornRun&, const std::string& journal)> plant;
    std::string why;  // after "Cannot use the journal '…': "; {inode} stands for a wrong inode
  } cases[] = {
      {"cut short", [](const TornRun& torn, const std::string& journal) {
         const std::string whole = JournalFor(torn.path, torn.before, 7);
         WriteFile(journal, whole.substr(0, whole.size() - 5));
       }, "it is damaged (its checksum does not match), so {output} cannot be put back from it"},
      {"not a journal", [](const TornRun&, const std::string& journal) { WriteFile(journal, "someone else's notes"); },
       "not a Vantrel journal"},
      {"a symbolic link", [](const TornRun& torn, const std::string& journal) {
         WriteFile(torn.path + ".elsewhere", JournalFor(torn.path, torn.before, 7));
         std::filesystem::create_symlink(torn.path + ".elsewhere", journal);
       }, "not a regular file"},
      {"a second name of another file", [](const TornRun& torn, const std::string& journal) {
         WriteFile(torn.path + ".elsewhere", JournalFor(torn.path, torn.before, 7));
         std::filesystem::create_hard_link(torn.path + ".elsewhere", journal);
       }, "it has other names (hard links), so it is not trusted"},
      {"written for another inode", [](const TornRun& torn, const std::string& journal) {
         WriteFile(torn.path + ".other", "x");
         WriteFile(journal, JournalFor(torn.path + ".other", torn.before, 7));
       }, "it was written for another file (inode {inode})"},
      {"the file changed since by another program", [](const TornRun& torn, const std::string& journal) {
         WriteFile(torn.path, "EARLIER edited");
         WriteFile(journal, JournalFor(torn.path, torn.before, 7));
       }, "the output file {output} no longer holds the text that the journal was written after "
          "(another program changed it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TornRun torn(dir.File("out.txt"));
    const std::string journal = JournalPath(torn.path);
    std::filesystem::remove(journal);
    c.plant(torn, journal);
    const std::string output = ReadFile(torn.path);
    std::string why = c.why;
    if (why.find("{output}") != std::string::npos) why.replace(why.find("{output}"), 8, ShownPath(torn.path));
    if (why.find("{inode}") != std::string::npos) {
      why.replace(why.find("{inode}"), 7, std::to_string(InodeOf(torn.path + ".other")));
    }
    const std::string message = "Cannot use the journal " + ShownPath(journal) + ": " + why + "; nothing was written";
    const auto status = std::filesystem::symlink_status(journal);
    const std::string kept = std::filesystem::is_regular_file(status) ? ReadFile(journal) : "";
    EXPECT_EQ(message, FailureOf([&] { AppendToFile(torn.path, "REPORT"); }));
    EXPECT_EQ(message, FailureOf([&] { RecoverFile(torn.path); }));
    EXPECT_EQ(output, ReadFile(torn.path));
    EXPECT_EQ(status.type(), std::filesystem::symlink_status(journal).type());
    if (std::filesystem::is_regular_file(status)) {
      EXPECT_EQ(kept, ReadFile(journal));
    }
  }
}

// A journal planted by another user (here given to nobody) is not trusted;
// one of the output's owner is, even when another user (root) runs.
TEST(AppendToFile, TrustsOnlyAJournalOfThisUserTheOwnerOrRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  TornRun torn(dir.File("out.txt"));
  const std::string journal = JournalPath(torn.path);
  ASSERT_EQ(0, ::chown(journal.c_str(), 65534, 65534));
  EXPECT_EQ("Cannot use the journal " + ShownPath(journal) +
                ": it belongs to another user (uid 65534), so it is not trusted; nothing was written",
            FailureOf([&] { AppendToFile(torn.path, "REPORT"); }));
  EXPECT_EQ("earlierHALF A REPO", ReadFile(torn.path));
  ASSERT_EQ(0, ::chown(torn.path.c_str(), 65534, 65534));  // now the output's owner
  AppendToFile(torn.path, "REPORT");
  EXPECT_EQ("earlierREPORT", ReadFile(torn.path));
}

// A journal whose file's birth time is not the output's was left for an
// earlier file that had the same inode: it is removed, the file untouched.
TEST(AppendToFile, RemovesTheJournalOfAnEarlierFileWithTheSameInode) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  WriteFile(path, "earlierHALF A REPO");
  if (BornOf(path) == "unknown") GTEST_SKIP() << "this file system keeps no birth times";
  WriteFile(JournalPath(path), JournalFor(path, "earlier\x1A" "tail", 7, "1.000000000"));
  EXPECT_EQ("Removed the journal of an earlier file that had the inode of " + ShownPath(path) +
                ", which it did not change",
            RecoverFile(path));
  EXPECT_EQ("earlierHALF A REPO", ReadFile(path));
  EXPECT_EQ(std::set<std::string>{"out.txt"}, testing::FolderNames(dir.File("")));
}

TEST(AppendToFile, SymbolicLinks) {
  TempDir dir;
  std::filesystem::create_symlink(dir.File("missing.txt"), dir.File("dangling"));
  EXPECT_EQ("Cannot open the output file " + ShownPath(dir.File("dangling")) +
                ": No such file or directory (a symbolic link to a missing file)",
            FailureOf([&] { AppendToFile(dir.File("dangling"), "REPORT"); }));
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.txt")));
  // A link to a file: the file is appended to, its journal stands beside it.
  WriteFile(dir.File("target.txt"), "earlier");
  std::filesystem::create_directory(dir.File("links"));
  std::filesystem::create_symlink(dir.File("target.txt"), dir.File("links/link"));
  EXPECT_EQ(JournalPath(dir.File("target.txt")), JournalPath(dir.File("links/link")));
  EXPECT_EQ(0u, JournalPath(dir.File("links/link")).rfind(dir.File("vantrel-journal-"), 0));
  AppendToFile(dir.File("links/link"), "REPORT");
  EXPECT_EQ("earlierREPORT", ReadFile(dir.File("target.txt")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/link")));
}

TEST(AppendToFile, FifoDevicesAndFolders) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  // No reader: fails at once, whatever the size of the text.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ("Cannot open the output file " + ShownPath(fifo) + ": a FIFO that no program reads",
            FailureOf([&] { AppendToFile(fifo, std::string(1 << 20, 'x')); }));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // A reader gets the whole text, however large.
  std::string got;
  std::thread reader([&] { got = ReadFile(fifo); });
  const std::string text(300000, 'r');
  for (int tries = 0; tries < 500; ++tries) {
    try {
      AppendToFile(fifo, text);
      break;
    } catch (const EInOutError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the reader is not there yet
    }
  }
  reader.join();
  EXPECT_EQ(text.size(), got.size());
  EXPECT_TRUE(text == got);
  AppendToFile("/dev/null", "REPORT");
  EXPECT_EQ("Cannot open the output file " + ShownPath(dir.File("")) + ": Is a directory",
            FailureOf([&] { AppendToFile(dir.File(""), "REPORT"); }));
}

// While a run holds the file, another program that asks for a lock of either
// kind waits, and a run waits for another program's lock, saying so.
TEST(AppendToFile, WaitsForAnotherProgramsLock) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  WriteFile(path, "earlier");
  for (const char* kind : {"fcntl", "flock"}) {
    SCOPED_TRACE(kind);
    FileDescriptor other(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct flock range {};
    range.l_type = F_WRLCK;
    if (std::string(kind) == "fcntl") {
      ASSERT_EQ(0, ::fcntl(other.Get(), F_SETLK, &range));  // a classic record lock
    } else {
      ASSERT_EQ(0, ::flock(other.Get(), LOCK_EX));
    }
    std::vector<std::string> notices;
    std::atomic<bool> done = false;
    std::thread run([&] {
      AppendToFile(path, "REPORT", [&](const std::string& line) { notices.push_back(line); });
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    EXPECT_EQ("earlier", ReadFile(path));
    other.Close();  // releases either lock
    run.join();
    EXPECT_EQ(std::vector<std::string>{"Waiting for the output file " + ShownPath(path) +
                                       ": another program holds it locked"},
              notices);
    EXPECT_EQ("earlierREPORT", ReadFile(path));
    WriteFile(path, "earlier");
  }
}

TEST(AppendToFile, GivesUpWhenTheLockIsNotReleased) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  WriteFile(path, "earlier\x1A");
  FileDescriptor other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(0, ::flock(other.Get(), LOCK_EX));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ("Cannot lock the output file " + ShownPath(path) + ": another program kept it locked for " +
                std::to_string(kLockWaitSeconds) + " seconds",
            FailureOf([&] { AppendToFile(path, "REPORT"); }));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::seconds(kLockWaitSeconds));
  EXPECT_LT(waited, std::chrono::seconds(kLockWaitSeconds + 2));
  EXPECT_EQ("earlier\x1A", ReadFile(path));
}

// The file is removed by another run, or replaced, while this one waits for
// its lock: the report goes to the file that the path names afterwards.
TEST(AppendToFile, FollowsThePathWhenTheFileIsReplacedMeanwhile) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  WriteFile(path, "old file");
  FileDescriptor other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(0, ::flock(other.Get(), LOCK_EX));
  std::thread run([&] { AppendToFile(path, "REPORT"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  WriteFile(dir.File("new"), "new file");
  std::filesystem::rename(dir.File("new"), path);
  other.Close();
  run.join();
  EXPECT_EQ("new fileREPORT", ReadFile(path));
}

// Where no journal can be made beside the file (here an in-memory file
// reached through /proc/self/fd, as the whole-run fuzz harness uses), the
// report is written without one, and a warning says so.
TEST(AppendToFile, WritesWithoutAJournalWhereNoneCanBeMade) {
  FileDescriptor fd(::memfd_create("output", MFD_CLOEXEC));
  ASSERT_TRUE(fd.IsOpen());
  ASSERT_EQ(12, ::write(fd.Get(), "earlier\x1A" "tail", 12));
  const std::string path = "/proc/self/fd/" + std::to_string(fd.Get());
  std::vector<std::string> warnings;
  AppendToFile(path, "REPORT", {}, [&](const std::string& line) { warnings.push_back(line); });
  EXPECT_EQ("earlierREPORT", ReadFile(path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ("No journal can be made beside the output file " + ShownPath(path) + " (in '/proc/self/fd'): "
            "the report is written without the safety net, so a run stopped while writing it can "
            "leave part of the report in the file",
            warnings[0]);
  // Where a journal is made, no warning.
  TempDir dir;
  WriteFile(dir.File("out.txt"), "earlier");
  AppendToFile(dir.File("out.txt"), "REPORT", {}, [&](const std::string& line) { warnings.push_back(line); });
  EXPECT_EQ(1u, warnings.size());
}

// A new file appears whole or not at all, with the usual permissions.
TEST(AppendToFile, CreatesTheFileWhole) {
  TempDir dir;
  const std::string path = dir.File("new.txt");
  AppendToFile(path, "REPORT");
  EXPECT_EQ("REPORT", ReadFile(path));
  struct stat info {};
  ASSERT_EQ(0, ::stat(path.c_str(), &info));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(0666 & ~mask, info.st_mode & 0777);
  EXPECT_EQ(std::vector<std::filesystem::path>{path},
            std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.File("")),
                                               std::filesystem::directory_iterator()));
}

}  // namespace
}  // namespace vantrel
