// A file's identity: every name of one file (the same name, a hard link, a
// symbolic link, a folder reached through a link) gives one identity, two
// files two; nothing stored for a device; missing names; absolute names of
// files still to be made; links to nothing.
#include "base/FileIdentity.h"

#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"

namespace vantrel {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The table pairs names inside one fresh folder; the rows expecting false keep an identity that is
// equal for everything from passing.
TEST(FileIdentity, EveryNameOfOneFileIsOneIdentity) {
  TempDir dir;
  WriteFile(dir.File("a"), "a");
  WriteFile(dir.File("b"), "b");
  // A hard link has no target to follow, so "a" and "hard" can match only by what the file system
  // says of the file itself, not by comparing resolved paths.
  std::filesystem::create_hard_link(dir.File("a"), dir.File("hard"));
  std::filesystem::create_symlink(dir.File("a"), dir.File("soft"));
  std::filesystem::create_directory(dir.File("sub"));
  std::filesystem::create_directory_symlink(dir.File("sub"), dir.File("subLink"));
  WriteFile(dir.File("sub/c"), "c");
  const struct {
    std::string one, other;
    bool same;
  } cases[] = {
      {"a", "a", true},          {"a", "hard", true},       {"a", "soft", true},
      {"sub/c", "subLink/c", true}, {"a", "b", false},       {"a", "sub/c", false},
      {"sub", "subLink", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.one + " and " + c.other);
    const NameFacts one = FactsOf(dir.File(c.one)), other = FactsOf(dir.File(c.other));
    // Checked before the identities, since a match between names that are not both stored files
    // would prove nothing; a failure here ends the whole test, not just this row.
    ASSERT_EQ(NameKind::Stored, one.kind);
    ASSERT_EQ(NameKind::Stored, other.kind);
    EXPECT_EQ(c.same, one.identity == other.identity);
  }
}

TEST(FileIdentity, DevicesAreNotStoredAndMissingNamesAreMissing) {
  TempDir dir;
  // Creating a symbolic link does not require its target to exist.
  std::filesystem::create_symlink(dir.File("nothing"), dir.File("dangling"));
  EXPECT_EQ(NameKind::Stream, FactsOf("/dev/null").kind);
  EXPECT_EQ(NameKind::Missing, FactsOf(dir.File("nothing")).kind);
  // The link's own entry exists, so Missing here means the lookup follows it to its absent target.
  EXPECT_EQ(NameKind::Missing, FactsOf(dir.File("dangling")).kind);
  EXPECT_EQ(NameKind::Missing, FactsOf(dir.File("no/such/folder")).kind);
}

TEST(FileIdentity, AbsoluteNamesResolveTheFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  std::filesystem::create_directory_symlink(dir.File("sub"), dir.File("subLink"));
  // The temporary folder may itself lie behind a link, so the expected name starts from the
  // canonical path.
  const std::string real = std::filesystem::canonical(dir.File("sub")).string();
  EXPECT_EQ(real + "/new", AbsoluteName(dir.File("subLink/new")));
  // "sub/.." returns to the temporary folder, then subLink leads into sub, giving real + "/new".
  EXPECT_EQ(real + "/new", AbsoluteName(dir.File("sub/../subLink/./new")));
  // Only the last part may be absent; without its folder there is no name to give.
  EXPECT_EQ(std::nullopt, AbsoluteName(dir.File("missing/new")));
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(here + "/plain", AbsoluteName("plain"));
}

TEST(FileIdentity, DanglingLinks) {
  TempDir dir;
  WriteFile(dir.File("a"), "a");
  std::filesystem::create_symlink(dir.File("a"), dir.File("toA"));
  std::filesystem::create_symlink(dir.File("nothing"), dir.File("toNothing"));
  EXPECT_TRUE(IsDanglingLink(dir.File("toNothing")));
  EXPECT_FALSE(IsDanglingLink(dir.File("toA")));
  EXPECT_FALSE(IsDanglingLink(dir.File("a")));
  // An absent name is no link at all, so a missing file alone does not count as dangling.
  EXPECT_FALSE(IsDanglingLink(dir.File("nothing")));
}

}  // namespace
}  // namespace vantrel
