// One file given for two uses of a run: the input and an output, or two
// outputs, by the same name or another (a hard link, a folder reached
// through a link, "./"), refused as a wrong argument before anything is
// read or written; the report may still be appended to the input file.
#include <unistd.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "report/TableExport.h"
#include "run/PathClashes.h"

namespace vantrel {
namespace {

using testing::RunBatch;
using testing::TempDir;
using testing::WriteFile;

// Every file in a folder with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = testing::ReadFile(entry.path().string());
  }
  return files;
}

TEST(PathClashes, OneFileForTwoUsesIsAWrongArgumentAndNothingIsWritten) {
  struct Case {
    std::vector<std::string> arguments;  // "@" stands for the test's folder
    std::string firstUse, firstPath, secondUse, secondPath;
  };
  const std::vector<Case> cases = {
      {{"--table", "@/rep.json", "@/in.txt", "@/rep.json"}, "the report", "@/rep.json", "the table file", "@/rep.json"},
      {{"--plot", "@/rep.svg", "@/in.txt", "@/rep.svg"}, "the report", "@/rep.svg", "the figure", "@/rep.svg"},
      {{"--table", "@/data.csv", "@/data.csv", "@/out.txt"}, "the input", "@/data.csv", "the table file", "@/data.csv"},
      {{"--table", "@/x.csv", "--curve", "@/x.csv", "@/in.txt", "@/out.txt"},
       "the table file", "@/x.csv", "the curve file", "@/x.csv"},
      {{"--table", "@/a.tsv", "--table", "@/a.totals.tsv", "@/in.txt", "@/out.txt"},
       "the table file", "@/a.totals.tsv", "the table file", "@/a.totals.tsv"},
      {{"--curve", "@/c.tsv", "--table", "@/c.pooled.tsv", "@/in.txt", "@/out.txt"},
       "the table file", "@/c.pooled.tsv", "the curve file", "@/c.pooled.tsv"},
      {{"--table", "@/link.json", "@/in.txt", "@/out.txt"}, "the input", "@/in.txt", "the table file",
       "@/link.json"},
      {{"--curve", "@/./data.csv", "@/data.csv", "@/out.txt"}, "the input", "@/data.csv", "the curve file",
       "@/./data.csv"},
      {{"--table", "@/in.json", "@/in.txt", "@/in.json"}, "the report", "@/in.json", "the table file",
       "@/in.json"},
      {{"--table", "@/t.json", "@/in.txt", "@/out.txt", "--curve", "@/through/t.json"},
       "the table file", "@/t.json", "the curve file", "@/through/t.json"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string folder = dir.File("");
    auto at = [&folder](std::string text) {
      if (text.starts_with("@")) text.replace(0, 2, folder);
      return text;
    };
    const std::string table = testing::ReadFile(testing::Fixture("three-by-three.txt"));
    WriteFile(dir.File("in.txt"), table);
    WriteFile(dir.File("data.csv"), "pop,A,B,C\nx,2,1,1\ny,0,3,1\nz,1,1,0\n");
    WriteFile(dir.File("rep.json"), "an earlier report\n");
    ASSERT_EQ(0, ::link(dir.File("in.txt").c_str(), dir.File("link.json").c_str()));
    std::filesystem::create_directory_symlink(folder, dir.File("through"));
    const auto before = FolderBytes(folder);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(at(argument));
    const testing::BatchRun run = RunBatch(arguments);
    SCOPED_TRACE(run.standardError);
    EXPECT_EQ(1, run.exitStatus);
    EXPECT_EQ("vantrel-batch: " + c.firstUse + " '" + at(c.firstPath) + "' and " + c.secondUse + " '" +
                  at(c.secondPath) + "' are the same file: give each its own\n",
              run.standardError);
    EXPECT_EQ(before, FolderBytes(folder));
  }
}

// A symbolic link to a missing file, as any output's name: followed, the
// table file would be made over the report the same run makes where it
// points. Refused before anything is written (exit 7), and the link stays.
TEST(PathClashes, ASymbolicLinkToAMissingFileIsRefusedForEveryOutput) {
  const std::vector<std::vector<std::string>> cases = {
      {"--table", "@/t.json", "@/in.txt", "@/new.txt"},
      {"--curve", "@/t.json", "@/in.txt", "@/out.txt"},
      {"--plot", "@/t.svg", "@/in.txt", "@/out.txt"},
      {"@/in.txt", "@/t.json"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    TempDir dir;
    WriteFile(dir.File("in.txt"), testing::ReadFile(testing::Fixture("three-by-three.txt")));
    std::filesystem::create_symlink("new.txt", dir.File("t.json"));
    std::filesystem::create_symlink("new.txt", dir.File("t.svg"));
    std::vector<std::string> given;
    std::string link;
    for (std::string argument : arguments) {
      if (argument.starts_with("@")) argument.replace(0, 2, dir.File(""));
      if (argument.find("/t.") != std::string::npos) link = argument;
      given.push_back(argument);
    }
    const testing::BatchRun run = RunBatch(given);
    EXPECT_EQ(7, run.exitStatus) << run.standardError;
    EXPECT_NE(std::string::npos, run.standardError.find("'" + link + "'")) << run.standardError;
    EXPECT_NE(std::string::npos, run.standardError.find("a symbolic link to a missing file")) << run.standardError;
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("t.json")));
  }
}

// The names shown are escaped; the input "-" and the terminals, pipes and
// devices take no part.
TEST(PathClashes, NamesAreEscapedAndStreamsAreLeftOut) {
  TempDir dir;
  const std::string odd = dir.File("odd\x1b[2J.json");
  RunRequest request = testing::ReportRequest(dir.File("in.txt"), odd);
  request.outputs.push_back(std::make_shared<TableOutput>(std::vector<std::string>{odd}, false, std::nullopt));
  try {
    CheckPathClashes(request);
    ADD_FAILURE() << "no clash found";
  } catch (const EPathClash& clash) {
    EXPECT_EQ(std::string::npos, std::string(clash.what()).find('\x1b'));
    EXPECT_NE(std::string::npos, std::string(clash.what()).find("\\x1B[2J"));
  }
  // The report appended to the input file, by its name or a link's.
  const std::string input = dir.File("in.txt");
  testing::WriteFile(input, "3 3 2\n");
  ASSERT_EQ(0, ::link(input.c_str(), dir.File("link.txt").c_str()));
  EXPECT_NO_THROW(CheckPathClashes(testing::ReportRequest(input, dir.File("link.txt"))));
  for (const char* stream : {"/dev/stdout", "/dev/null"}) {
    RunRequest streams = testing::ReportRequest("-", stream);
    streams.outputs.push_back(std::make_shared<ReportOutput>(stream));
    EXPECT_NO_THROW(CheckPathClashes(streams)) << stream;
  }
}

}  // namespace
}  // namespace vantrel
