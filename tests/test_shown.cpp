// How messages show what comes from outside: the escaping of file names,
// names and values, places in a file and the text of a failed file
// operation.
#include "base/Shown.h"

#include <cerrno>

#include "TestSupport.h"

namespace vantrel {
namespace {

TEST(Shown, EscapesWhatATerminalWouldActOn) {
  struct Case {
    const char* name;
    std::string text, escaped;
  } cases[] = {
      {"plain text and UTF-8", "Côte d'Ivoire ü 中", "Côte d'Ivoire ü 中"},
      {"C0 controls and DEL", std::string("a\tb\nc\x1B[31m\x7F", 11), "a\\x09b\\x0Ac\\x1B[31m\\x7F"},
      {"a NUL byte", std::string("a\0b", 3), "a\\x00b"},
      {"the backslash itself", "a\\x41", "a\\x5Cx41"},
      {"C1 controls", "a\xC2\x85" "b\xC2\x9B", "a\\xC2\\x85b\\xC2\\x9B"},
      {"bytes that are not UTF-8", "\xFC\xE9t\xC3", "\\xFC\\xE9t\\xC3"},
      {"an overlong sequence", "\xC0\xAF", "\\xC0\\xAF"},
      {"direction overrides, isolates and marks",
       "a\xE2\x80\xAE" "b\xE2\x81\xA6" "c\xE2\x80\x8F" "d\xD8\x9C", "a\\u{202E}b\\u{2066}c\\u{200F}d\\u{061C}"},
      {"the byte-order mark", "\xEF\xBB\xBF" "3", "\\u{FEFF}3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.escaped, Escaped(c.text));
    EXPECT_EQ("'" + c.escaped + "'", ShownPath(c.text));
    EXPECT_EQ("\"" + c.escaped + "\"", ShownName(c.text));
  }
}

TEST(Shown, NamesAreCutBeforeACharacterAfterSixtyBytes) {
  EXPECT_EQ("\"" + std::string(60, 'a') + "\"", ShownName(std::string(60, 'a')));
  EXPECT_EQ("\"" + std::string(60, 'a') + "...\"", ShownName(std::string(61, 'a')));
  // A two-byte character across byte 60 is left out whole.
  EXPECT_EQ("\"" + std::string(59, 'a') + "...\"", ShownName(std::string(59, 'a') + "\xC3\xA9"));
  // A file name is never cut.
  EXPECT_EQ("'" + std::string(300, 'p') + "'", ShownPath(std::string(300, 'p')));
}

TEST(Shown, PlacesAndFailedFileOperations) {
  EXPECT_EQ("data.csv:3:14", PlaceText("data.csv", 3, 14));
  EXPECT_EQ("data.csv:3", PlaceText("data.csv", 3));
  EXPECT_EQ("data.csv", PlaceText("data.csv", 0, 5));
  EXPECT_EQ("a\\x1Bb.txt:1:1", PlaceText("a\x1B" "b.txt", 1, 1));
  EXPECT_EQ("Cannot write 'a\\x0A.json': No such file or directory", CannotText("write", "a\n.json", ENOENT));
  EXPECT_EQ("Cannot write 'x.txt': not a regular file", CannotText("write", "x.txt", "not a regular file"));
}

}  // namespace
}  // namespace vantrel
