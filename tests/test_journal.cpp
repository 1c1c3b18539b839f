// The journal's text: one journal's exact bytes, read back as written over
// a table of journals, every changed byte or cut refused, the context
// checksum over the 128 bytes before the offset only, and the messages of a
// journal refused.
#include "report/Journal.h"

#include <string>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "TestSupport.h"

namespace vantrel {
namespace {

// Builds the expected body by hand, so any change to a field's name, order or line ending fails
// here. The checksum's value is left open: only its label and width are checked.
TEST(Journal, TextIsTheDocumentedFormat) {
  // Offset and saved bytes add up to the length, 7 + 5 = 12, as they do in the other journals
  // below.
  const Journal journal{42, "1700000000.000000001", 12, 7, "00000000000000aa", "\x1A" "tail"};
  const std::string body =
      "VANTREL ROLLBACK JOURNAL 2\ninode 42\nborn 1700000000.000000001\nlength 12\noffset 7\n"
      "context 00000000000000aa\nbytes 5\n\x1A" "tail\n";
  const std::string text = JournalText(journal);
  ASSERT_EQ(body, text.substr(0, body.size()));
  EXPECT_EQ("sum ", text.substr(body.size(), 4));
  // After the body come "sum " (4), sixteen characters of checksum and a newline.
  EXPECT_EQ(body.size() + 4 + 16 + 1, text.size());
}

TEST(Journal, ReadsBackWhatWasWrittenAndRefusesAnyChange) {
  // The saved bytes are none at all, a full 128, and seven with line ends and a NUL among them;
  // the explicit length 7 keeps the string from ending at that NUL.
  const Journal journals[] = {
      {1, "unknown", 0, 0, "0000000000000000", ""},
      {18446744073709551ull, "5.5", 300, 172, "0123456789abcdef", std::string(128, '\x1A')},
      {7, "unknown", 10, 3, "ffffffffffffffff", std::string("a\nb\r\0cd", 7)},
  };
  for (const Journal& journal : journals) {
    SCOPED_TRACE(journal.inode);
    const std::string text = JournalText(journal);
    const auto read = ParseJournal(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(journal.inode, read->inode);
    EXPECT_EQ(journal.born, read->born);
    EXPECT_EQ(journal.length, read->length);
    EXPECT_EQ(journal.offset, read->offset);
    EXPECT_EQ(journal.context, read->context);
    EXPECT_EQ(journal.bytes, read->bytes);
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::string changed = text;
      // Flipping this one bit turns "a" into "A" and a newline into "*", so a context that differs
      // only in the case of a letter must be refused too.
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      EXPECT_FALSE(ParseJournal(changed)) << "byte " << at << " changed";
      // The cuts run from the empty text to one lacking just the final newline.
      EXPECT_FALSE(ParseJournal(text.substr(0, at))) << "cut after " << at << " bytes";
    }
  }
}

TEST(Journal, ContextCoversTheBytesJustBeforeTheOffset) {
  const std::string tail = std::string(100, 'a') + std::string(128, 'b') + "REPORT";
  // Only the 128 bytes before the offset count: the 'a's before them do not.
  std::string other = tail;
  other.replace(0, 100, std::string(100, 'z'));
  EXPECT_EQ(ContextSum(tail, 0, 228), ContextSum(other, 0, 228));
  // The second argument is the tail's position in the file: 1228 - 1000 = 228, the same place in
  // the tail as before.
  EXPECT_EQ(ContextSum(tail, 1000, 1228), ContextSum(tail, 0, 228));  // where the tail starts in the file
  other = tail;
  // Index 227 is the last byte before the offset, so the window must reach right up to it.
  other[227] = 'c';
  EXPECT_NE(ContextSum(tail, 0, 228), ContextSum(other, 0, 228));
  EXPECT_EQ(ContextSum("", 0, 0), ContextSum("xyz", 3, 3));  // nothing before the offset
}

TEST(Journal, RefusesWhatIsNoJournalADamagedOneAndAChangedFile) {
  const Journal journal{3, "unknown", 9, 4, ContextSum("abcd", 0, 4), "\x1A" "tail"};
  const std::string text = JournalText(journal);
  std::string damaged = text;
  // Index 30 is the "d" of "inode". The first line stays whole, so the text still counts as a
  // journal, but a damaged one.
  damaged[30] = 'x';
  const struct {
    std::string text, message;
  } cases[] = {
      {"#!/bin/sh\nrm -rf /\n", "Cannot use the journal 'j': not a Vantrel journal; nothing was written"},
      {std::string(5000, 'V'), "Cannot use the journal 'j': not a Vantrel journal; nothing was written"},
      {damaged, "Cannot use the journal 'j': it is damaged (its checksum does not match), so 'out.txt' cannot be "
                "put back from it; nothing was written"},
      {text.substr(0, 10), "Cannot use the journal 'j': it is damaged (its checksum does not match), so 'out.txt' "
                           "cannot be put back from it; nothing was written"},
  };
  // Ten bytes of the first line count as a damaged journal, whereas 5000 "V"s, which part from
  // that line at the second byte, count as none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_THROW_MSG(JournalFrom(c.text, "out.txt", "j"), EInOutError, c.message);
  }
  EXPECT_EQ(journal.bytes, JournalFrom(text, "out.txt", "j").bytes);
  const std::string changed =
      "Cannot use the journal 'j': the output file 'out.txt' no longer holds the text that the journal was "
      "written after (another program changed it); nothing was written";
  EXPECT_THROW_MSG(CheckContext(journal, std::string("abcX"), 0, "out.txt", "j"), EInOutError, changed);
  // Having no text to compare is refused just as differing text is.
  EXPECT_THROW_MSG(CheckContext(journal, std::nullopt, 0, "out.txt", "j"), EInOutError, changed);
  EXPECT_NO_THROW(CheckContext(journal, std::string("abcd"), 0, "out.txt", "j"));
}

}  // namespace
}  // namespace vantrel
