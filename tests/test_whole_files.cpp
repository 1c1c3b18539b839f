// Writing files whole or not at all: new and replaced files, permissions and
// symbolic links, names that are not regular files, and failures in the
// middle, after which no file has changed and no temporary file is left.
#include "base/WholeFiles.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "TestSupport.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::FolderNames;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Keeps only the permission, set-id and sticky bits of st_mode, so that the file type does not
// disturb a comparison with a value such as 0640. stat follows a symbolic link to its target.
mode_t Mode(const std::string& path) {
  struct stat info;
  EXPECT_EQ(0, ::stat(path.c_str(), &info));
  return info.st_mode & 07777;
}

TEST(WriteFilesWhole, WritesNewFilesAndReplacesOldOnes) {
  TempDir dir;
  // Longer than the three bytes that replace it, so a tail left over from the old text would show
  // in the comparison below.
  WriteFile(dir.File("old.json"), "a longer earlier text");
  ::chmod(dir.File("old.json").c_str(), 0640);
  WriteFilesWhole({{dir.File("new.tsv"), "new\n"}, {dir.File("old.json"), "{}\n"}});
  EXPECT_EQ("new\n", ReadFile(dir.File("new.tsv")));
  EXPECT_EQ("{}\n", ReadFile(dir.File("old.json")));
  EXPECT_EQ(0640u, Mode(dir.File("old.json")));
  // The whole folder is listed, so a leftover temporary file would add a name and fail the
  // comparison.
  EXPECT_EQ((std::set<std::string>{"new.tsv", "old.json"}), FolderNames(dir.File("")));
}

TEST(WriteFilesWhole, FollowsSymbolicLinks) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  WriteFile(dir.File("real/target.csv"), "old");
  // Link and target lie in different folders: the listing of "real" below would show a temporary
  // file left beside the target.
  std::filesystem::create_symlink(dir.File("real/target.csv"), dir.File("link.csv"));
  WriteFilesWhole({{dir.File("link.csv"), "new"}});
  // Renaming a new file over the link's own name would leave a regular file here and the old text
  // in the target.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.csv")));
  EXPECT_EQ("new", ReadFile(dir.File("real/target.csv")));
  EXPECT_EQ((std::set<std::string>{"target.csv"}), FolderNames(dir.File("real")));
}

TEST(WriteFilesWhole, RefusesWhatIsNotARegularFileAndWritesNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.json"));
  ::mkfifo(dir.File("fifo.tsv").c_str(), 0666);
  WriteFile(dir.File("kept.csv"), "kept");
  for (const char* name : {"folder.json", "fifo.tsv"}) {
    SCOPED_TRACE(name);
    // The good file comes first in the list, so the bad name after it must be found before
    // "kept.csv" is replaced.
    EXPECT_THROW_MSG(WriteFilesWhole({{dir.File("kept.csv"), "changed"}, {dir.File(name), "x"}}),
                     EInOutError, "Cannot write '" + dir.File(name) + "': not a regular file");
    EXPECT_EQ("kept", ReadFile(dir.File("kept.csv")));
    EXPECT_EQ((std::set<std::string>{"folder.json", "fifo.tsv", "kept.csv"}), FolderNames(dir.File("")));
  }
}

TEST(WriteFilesWhole, MissingFolder) {
  TempDir dir;
  WriteFile(dir.File("kept.csv"), "kept");
  try {
    WriteFilesWhole({{dir.File("kept.csv"), "changed"}, {dir.File("no/such.json"), "x"}});
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& failure) {
    EXPECT_EQ("Cannot write '" + dir.File("no/such.json") + "': No such file or directory",
              std::string(failure.what()));
  }
  EXPECT_EQ("kept", ReadFile(dir.File("kept.csv")));
  EXPECT_EQ(std::set<std::string>{"kept.csv"}, FolderNames(dir.File("")));
}

TEST(WriteFilesWhole, AWriteThatFailsHalfwayChangesNothing) {
  // A file size limit stops the second text in the middle of its write.
  TempDir dir;
  WriteFile(dir.File("first.tsv"), "first, old");
  WriteFile(dir.File("second.json"), "second, old");
  // Twice the limit set below: the first 50000 bytes fit and the rest cannot be written.
  const std::string longText(100000, 'x');
  rlimit previous;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &previous));
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG,
  // whose text is "File too large"; this has to come before the limit is lowered.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  // Only the soft limit drops; the hard one stays, so an unprivileged process can raise the soft
  // limit again afterwards.
  limited.rlim_cur = 50000;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
  try {
    WriteFilesWhole({{dir.File("first.tsv"), "first, new"}, {dir.File("second.json"), longText}});
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& failure) {
    EXPECT_EQ("Cannot write '" + dir.File("second.json") + "': File too large",
              std::string(failure.what()));
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ("first, old", ReadFile(dir.File("first.tsv")));
  EXPECT_EQ("second, old", ReadFile(dir.File("second.json")));
  EXPECT_EQ((std::set<std::string>{"first.tsv", "second.json"}), FolderNames(dir.File("")));
}

}  // namespace
}  // namespace vantrel
