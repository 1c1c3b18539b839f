// The command line as a program starts with it: every argument's bytes as
// given (not UTF-8 too: on POSIX systems a name is bytes), in order, as an
// argv that ends with a null pointer and that getopt may reorder.
#include "base/CommandLine.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(CommandLine, KeepsEveryArgumentsBytes) {
  std::vector<std::string> given = {"vantrel-batch", "--table", "données.json", "in\xff.txt", "", "-"};
  std::vector<char*> argv;
  for (std::string& word : given) argv.push_back(word.data());
  argv.push_back(nullptr);
  CommandLine commandLine(static_cast<int>(given.size()), argv.data());
  ASSERT_EQ(static_cast<int>(given.size()), commandLine.Count());
  for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(given[i], commandLine.Values()[i]);
  EXPECT_EQ(nullptr, commandLine.Values()[given.size()]);
  // Its own copy: reordering it leaves the caller's argv alone, and the reverse.
  std::swap(commandLine.Values()[1], commandLine.Values()[2]);
  EXPECT_STREQ("données.json", commandLine.Values()[1]);
  EXPECT_EQ(std::string("--table"), argv[1]);
  given[3][0] = 'X';
  EXPECT_STREQ("in\xff.txt", commandLine.Values()[3]);
}

}  // namespace
}  // namespace vantrel
