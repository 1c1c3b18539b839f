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

// A journal as docs/robustness.md describes it, written by hand.
std::string JournalText(std::uint64_t inode, long long length, long long offset,
                        const std::string& bytes) {
  std::string body = "VANTREL ROLLBACK JOURNAL 1\ninode " + std::to_string(inode) + "\nlength " +
                     std::to_string(length) + "\noffset " + std::to_string(offset) + "\nbytes " +
                     std::to_string(bytes.size()) + "\n" + bytes + "\n";
  std::uint64_t sum = 14695981039346656037ull;
  for (unsigned char c : body) sum = (sum ^ c) * 1099511628211ull;
  char line[32];
  std::snprintf(line, sizeof line, "sum %016" PRIx64 "\n", sum);
  return body + line;
}

std::uint64_t InodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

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
  EXPECT_EQ(path + ".vantrel-journal", JournalPath(path));
  EXPECT_EQ("Nothing to recover in " + ShownPath(path), RecoverFile(path));
}

// A journal left by a run that died after changing the file: the next run,
// or RecoverFile, puts the file back first.
TEST(AppendToFile, PutsTheFileBackFromAJournalFirst) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  const std::string before = "earlier\x1A" "tail";
  WriteFile(path, "earlierHALF A REPO");  // the dead run's half report over the tail
  WriteFile(JournalPath(path), JournalText(InodeOf(path), before.size(), 7, "\x1A" "tail"));
  AppendToFile(path, "REPORT");
  EXPECT_EQ("earlierREPORT", ReadFile(path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));

  WriteFile(path, "earlierHALF A REPO");
  WriteFile(JournalPath(path), JournalText(InodeOf(path), before.size(), 7, "\x1A" "tail"));
  EXPECT_EQ("Put " + ShownPath(path) + " back as it was before an interrupted run", RecoverFile(path));
  EXPECT_EQ(before, ReadFile(path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
  // Recovering twice changes nothing.
  EXPECT_EQ("Nothing to recover in " + ShownPath(path), RecoverFile(path));
  EXPECT_EQ(before, ReadFile(path));

  // A plain append cut short: the journal holds the old length only.
  WriteFile(path, "earlierPARTIAL");
  WriteFile(JournalPath(path), JournalText(InodeOf(path), 7, 7, ""));
  RecoverFile(path);
  EXPECT_EQ("earlier", ReadFile(path));
}

// A journal that is incomplete (the run died while writing it, before it
// touched the file), or written for another file, is removed and nothing else.
TEST(AppendToFile, DropsAJournalThatIsIncompleteOrOfAnotherFile) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  WriteFile(path, "earlier text");
  const std::string whole = JournalText(InodeOf(path), 3, 1, "ar");
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    WriteFile(JournalPath(path), whole.substr(0, cut));
    EXPECT_EQ("Removed the journal of " + ShownPath(path) + ", which had not changed it",
              RecoverFile(path));
    EXPECT_EQ("earlier text", ReadFile(path));
    EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
  }
  std::string damaged = whole;
  damaged[damaged.find("ar\n")] = 'X';
  WriteFile(JournalPath(path), damaged);
  RecoverFile(path);
  EXPECT_EQ("earlier text", ReadFile(path));
  WriteFile(JournalPath(path), JournalText(InodeOf(path) + 1, 3, 1, "ar"));
  AppendToFile(path, "REPORT");
  EXPECT_EQ("earlier textREPORT", ReadFile(path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
  // A file of that name that is no journal is neither used nor removed.
  WriteFile(JournalPath(path), "someone else's notes");
  EXPECT_EQ("Cannot use the journal " + ShownPath(JournalPath(path)) +
                ": not a Vantrel journal; nothing was written",
            FailureOf([&] { AppendToFile(path, "AGAIN"); }));
  EXPECT_EQ("someone else's notes", ReadFile(JournalPath(path)));
  EXPECT_EQ("earlier textREPORT", ReadFile(path));
  std::filesystem::remove(JournalPath(path));
  // The journal of a file that is gone.
  WriteFile(JournalPath(dir.File("gone.txt")), whole);
  EXPECT_EQ("Removed the journal " + ShownPath(JournalPath(dir.File("gone.txt"))) +
                " of a file that no longer exists",
            RecoverFile(dir.File("gone.txt")));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(dir.File("gone.txt"))));
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone.txt")));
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
  EXPECT_EQ(dir.File("target.txt") + ".vantrel-journal", JournalPath(dir.File("links/link")));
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
// report is written without one.
TEST(AppendToFile, WritesWithoutAJournalWhereNoneCanBeMade) {
  FileDescriptor fd(::memfd_create("output", MFD_CLOEXEC));
  ASSERT_TRUE(fd.IsOpen());
  ASSERT_EQ(12, ::write(fd.Get(), "earlier\x1A" "tail", 12));
  const std::string path = "/proc/self/fd/" + std::to_string(fd.Get());
  AppendToFile(path, "REPORT");
  EXPECT_EQ("earlierREPORT", ReadFile(path));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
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

TEST(ShownPath, EscapesWhatATerminalWouldObey) {
  EXPECT_EQ("'/tmp/plain name.txt'", ShownPath("/tmp/plain name.txt"));
  EXPECT_EQ("'a\\x1B[31mred\\x0A\\x0D\\x07\\x7F'", ShownPath("a\x1B[31mred\n\r\a\x7F"));
  EXPECT_EQ("'caf\xC3\xA9 \xE2\x82\xAC'", ShownPath("caf\xC3\xA9 \xE2\x82\xAC"));  // UTF-8 kept
  EXPECT_EQ("'\\xC2\\x9B1m'", ShownPath("\xC2\x9B" "1m"));                       // C1 control
  EXPECT_EQ("'\\xFF\\xC3'", ShownPath("\xFF\xC3"));                               // not UTF-8
  EXPECT_EQ("'back\\x5Cslash'", ShownPath("back\\slash"));
}

}  // namespace
}  // namespace vantrel
