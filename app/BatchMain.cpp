// vantrel-batch [OPTIONS] INPUT [OUTPUT]: one analysis, as if both files had
// been chosen in the window and "Analysis of data" pressed once, with what a
// command line adds: table files, the rarefaction curve and figures of the
// results, how the input is read, and standard input and output as files.
// Status lines go to standard output (to standard error when the report goes
// to standard output, nowhere with --quiet); message boxes, failures and
// warnings go to standard error. Every argument is checked before the run
// starts: a wrong one ends the program with the exit status of wrong
// arguments and nothing read or written.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BatchProgress.h"
#include "FigureArguments.h"
#include "StopOnSignals.h"
#include "base/CommandLine.h"
#include "base/Errors.h"
#include "base/Shown.h"
#include "base/Version.h"
#include "input/TableReader.h"
#include "report/AppendFile.h"
#include "report/CurveExport.h"
#include "report/Report.h"
#include "report/TableExport.h"
#include "run/RunCommand.h"

namespace {

// Shared by the head of the help text and by the message for a wrong command line.
constexpr const char* kUsageLine = "Usage: vantrel-batch [OPTIONS] INPUT [OUTPUT]\n";

constexpr const char* kDescription =
    "Analysis of diversity for haploid data: reads the table of allele (haplotype)\n"
    "counts in INPUT and appends the report to OUTPUT (created when missing, never\n"
    "emptied). INPUT - reads standard input; OUTPUT - writes the report to standard\n"
    "output, and the status lines then go to standard error. Without OUTPUT no\n"
    "report is written: --table, --curve or --plot is then needed. An option that\n"
    "takes a value may be given once, except --table, --curve and --plot.\n";

// Typed by hand beside kOptionTable, which does the parsing, so a new option, limit or default
// must be entered in both places. The default of --curve-points, for instance, is stated here as
// 1000, while the parser starts from kCurvePoints.
constexpr const char* kOptionsText =
    "  --table FILE    also write every value of the report, as the run stored it,\n"
    "                  to FILE: JSON when FILE ends in .json; for .tsv and .csv a\n"
    "                  tab- or comma-separated table of the populations in FILE and\n"
    "                  of the totals in FILE with .totals before the extension.\n"
    "                  Repeatable. Written after the report, all whole or none.\n"
    "  --curve FILE    also write the rarefaction curve, for every g from 1 to n:\n"
    "                  each population's Pb, its standard error and its private\n"
    "                  richness, and the pooled RT, RS and RST; JSON when FILE\n"
    "                  ends in .json; for .tsv and .csv one row per population and\n"
    "                  g in FILE and the pooled values in FILE with .pooled before\n"
    "                  the extension. Repeatable. Written after the table files,\n"
    "                  each whole or not at all.\n"
    "  --curve-points K|all\n"
    "                  where n is above K, write the curve only at g = 1, every\n"
    "                  s-th g (s = n / K, rounded up) and n; all writes every g\n"
    "                  (K is 1000 when not given)\n"
    "  --plot FILE     also draw figures of the results into FILE: SVG, PDF or PNG\n"
    "                  (300 dots per inch) as FILE ends in .svg, .pdf or .png.\n"
    "                  Repeatable. Drawn after the report and the table files.\n"
    "  --plot-kind curves|contributions|diversity|all\n"
    "                  the figures of every --plot: rarefaction curves, the\n"
    "                  contributions to total diversity and richness, diversity\n"
    "                  and richness per population, or all three (the default)\n"
    "  --plot-width MM the width of the figures in millimetres, 40 to 500: 85 (the\n"
    "                  default) for one journal column, 180 for two\n"
    "  --units genes|individuals\n"
    "                  what the figures call the sampled units (default genes)\n"
    "  --allele-noun alleles|species|haplotypes\n"
    "                  what the figures call the counted kinds (default alleles)\n"
    "  --plot-curves-to sample|n\n"
    "                  draw each rarefaction curve up to its population's own\n"
    "                  sample size, n dashed (sample, the default; at most 10 n),\n"
    "                  or stop every curve at n\n"
    "  --label NAME[,NAME...]\n"
    "                  colour and name these populations' rarefaction curves, the\n"
    "                  others grey (default: every curve up to 12 populations,\n"
    "                  the 3 highest and 3 lowest above). Repeatable\n"
    "  --format native|delimited\n"
    "                  read INPUT in this format, whatever the rule below says\n"
    "  --sep SEP       the separator of a delimited table: , or ; or tab (also \\t)\n"
    "                  or space (also \" \" and whitespace: runs of spaces and tabs,\n"
    "                  as R's write.table writes); found from the header row when\n"
    "                  not given. With ; a count may have a decimal comma.\n"
    "  --names none|first\n"
    "                  whether the first column of a delimited table names its rows\n"
    "                  (first) or holds counts like the others (none, the rows then\n"
    "                  being numbered); when not given, a first column is names\n"
    "                  and a warning says so where it holds only numbers under a\n"
    "                  header of its own\n"
    "  --long          a delimited table of three columns: population, allele and\n"
    "                  count, one row for each pair (found when not given from a\n"
    "                  three-column header whose rows repeat a population or name\n"
    "                  alleles that are not numbers); a pair given twice is refused\n"
    "  --transpose     a delimited table with alleles in rows and populations in\n"
    "                  columns (populations in rows when not given)\n"
    "  --n N           the rarefaction size: for a delimited table the smallest\n"
    "                  population sample size when not given; for a native file it\n"
    "                  replaces the header's, and a notice says so\n"
    "  --jackknife     add to the table files the jackknife over populations of the\n"
    "                  totals hS, hT, Gst, RS, RT, RST: each value without each\n"
    "                  population, the standard error and the bias (four\n"
    "                  populations at least)\n"
    "  --bootstrap B   add to the table files B bootstrap replicates' standard\n"
    "                  error and interval of every value (genes redrawn within\n"
    "                  each population; whole counts only)\n"
    "  --interval percentile|basic|centred|bca\n"
    "                  the kind of the bootstrap intervals: percentile, basic,\n"
    "                  centred (basic about the replicates' mean), or\n"
    "                  bias-corrected and accelerated (centred when not given)\n"
    "  --resample observed|estimated\n"
    "                  what the bootstrap draws from: each sample (observed), or\n"
    "                  its estimated population, which adds the alleles a sample\n"
    "                  of that size probably missed, for the rarefied richness\n"
    "                  (observed when not given)\n"
    "  --seed S        the bootstrap's seed, a whole number (1 when not given): the\n"
    "                  same seed gives the same files on any machine\n"
    "  --level L       the level of the bootstrap intervals, between 0 and 1\n"
    "                  (0.95 when not given)\n"
    "  --threads N     use N worker threads (one per core when not given); the\n"
    "                  results do not depend on it\n"
    "  --quiet         no status lines, no progress\n"
    "  --recover       vantrel-batch --recover OUTPUT puts OUTPUT back as it was\n"
    "                  when a run was stopped while writing it (the next run does\n"
    "                  so too), and does nothing else\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n";

// A text in lines of at most 79 characters, broken at spaces.
std::string WrappedText(std::string_view text) {
  std::string wrapped, line;
  // Reading word by word drops the spacing and line breaks of the source text; the words are
  // joined again by single spaces.
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    // The 1 is the joining space: a line of 70 characters still takes a word of 8 (70 + 1 + 8 =
    // 79) but not one of 9. A word longer than 79 characters is not split; it gets a line of its
    // own, and the test for an empty line keeps a blank line from being put before it.
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      wrapped += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The last line is still unfinished when the words run out. An empty text gives a single line
  // break.
  return wrapped + line + '\n';
}

// The whole --help text, with the exit statuses of the table of outcomes.
std::string Help() {
  std::ostringstream text;
  text << kUsageLine << kDescription << "\nOptions:\n" << kOptionsText;
  if (!vantrel::kFiguresBuilt) {
    text << "Not in this build: figures. --plot and the options that shape the figures\n"
            "(--plot-kind to --label) are refused.\n";
  }
  text << "\nInput format:\n"
       << WrappedText(vantrel::kFormatRule) << "--format forces either format.\n\nExit status:\n";
  // The exit statuses come from the same table that Main takes them from, so the text follows a
  // change there. Rows with an empty meaning are left out. The width of 3 applies to the number
  // only, not to the text after it.
  for (const vantrel::OutcomeRow& row : vantrel::Outcomes()) {
    if (*row.meaning != '\0') text << std::setw(3) << row.exitStatus << "  " << row.meaning << '\n';
  }
  return text.str();
}

// A wrong command line; its message says what is wrong.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the command line asks for: one of the actions that do no run, or a
// run of INPUT into OUTPUT with its outputs.
struct Arguments {
  // Main tests help, version and recover in this order, so the first one set decides, and a run
  // takes place only when none is.
  bool help = false;
  bool version = false;
  bool recover = false;
  bool quiet = false;
  vantrel::ReadOptions readOptions;
  std::vector<std::string> tableOutputs;
  std::vector<std::string> curveOutputs;
  // No value means every g, which is what "all" gives; when the option is absent the default
  // applies instead.
  std::optional<int32_t> curvePoints = vantrel::kCurvePoints;
  std::shared_ptr<vantrel::Output> figureOutput;  // null without --plot
  bool jackknife = false;
  // Filled only when --bootstrap is given, since its presence is what asks for a bootstrap.
  std::optional<vantrel::BootstrapOptions> bootstrap;
  // 0 means that the option was not given, as the parser accepts only 1 to 1024.
  int workerThreads = 0;
  // An empty output means that no report is asked for. With --recover, output is the file to put
  // back and input stays empty.
  std::string input, output;
};

// The text of a refused value: its option and the value as messages show it.
[[noreturn]] void Refuse(const char* option, const std::string& takes, std::string_view value) {
  // The exception ends the parsing at the first refused value, and Main turns it into the message
  // and the exit status. Because this function never returns, the parsers below can end with a
  // call to it and need no value to return after it.
  throw ArgumentError(std::string(option) + " takes " + takes + ", not " + vantrel::ShownName(value));
}

vantrel::TableFormat FormatArgument(std::string_view value) {
  // The comparison is exact, so "Native" or a shortened word is refused.
  if (value == "native") return vantrel::TableFormat::Native;
  if (value == "delimited") return vantrel::TableFormat::Delimited;
  Refuse("--format", "native or delimited", value);
}

char SeparatorArgument(std::string_view value) {
  if (value == "," || value == ";") return value[0];
  // A backslash followed by t is what arrives when the shell does not translate it; a real tab
  // character is accepted as well.
  if (value == "tab" || value == "\\t" || value == "\t") return '\t';
  // Even a single space selects kWhitespace, which stands for runs of spaces and tabs and not for
  // one separating character.
  if (value == " " || value == "space" || value == "whitespace") return vantrel::kWhitespace;
  Refuse("--sep", ", or ; or tab or space", value);
}

vantrel::NamesColumn NamesArgument(std::string_view value) {
  if (value == "first") return vantrel::NamesColumn::First;
  if (value == "none") return vantrel::NamesColumn::None;
  Refuse("--names", "none or first", value);
}

// A whole number within [low, high] given to an option.
template <typename Number>
Number WholeArgument(const char* option, std::string_view value, Number low, Number high) {
  Number number = 0;
  // from_chars skips no blanks and takes no plus sign, nor a minus sign for an unsigned type. It
  // stops at the first character that does not fit, so "12x" leaves end before the x and is
  // refused by the test below. A number too large for the type comes back as an error and is not
  // wrapped round.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < low || number > high) {
    Refuse(option, "a whole number from " + std::to_string(low) + " to " + std::to_string(high), value);
  }
  return number;
}

// The number of sizes g a curve file is written at, or every g for "all".
std::optional<int32_t> CurvePointsArgument(std::string_view value) {
  // The empty optional is an answer here, not a failure; failures leave through Refuse.
  if (value == "all") return std::nullopt;
  int32_t points = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), points);
  // The same checks as in WholeArgument, with "all" added to what the message offers.
  if (error != std::errc() || end != value.data() + value.size() || points < 1) {
    Refuse("--curve-points", "a whole number from 1 to " + std::to_string(INT32_MAX) + " or all", value);
  }
  return points;
}

vantrel::IntervalKind IntervalArgument(std::string_view value) {
  // The accepted names are decided by IntervalKindNamed; the list in the message below repeats
  // them and has to follow a change there.
  if (const auto kind = vantrel::IntervalKindNamed(value)) return *kind;
  Refuse("--interval", "percentile, basic, centred or bca", value);
}

vantrel::Resampling ResamplingArgument(std::string_view value) {
  if (const auto resampling = vantrel::ResamplingNamed(value)) return *resampling;
  Refuse("--resample", "observed or estimated", value);
}

double LevelArgument(std::string_view value) {
  double level = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
  // The range is written as a negated test so that "nan", which from_chars reads as a number, is
  // refused: both comparisons with it are false. The ends are excluded, so 0 and 1 are refused
  // while 0.95 passes.
  if (error != std::errc() || end != value.data() + value.size() || !(level > 0 && level < 1)) {
    Refuse("--level", "a number between 0 and 1", value);
  }
  return level;
}

// The name given to --table or --curve, which must end in .json, .tsv or .csv.
std::string FileArgument(const char* option, const char* kind, const std::string& value) {
  // Only the name is examined here, so a wrong extension is refused before the input is read. The
  // file itself is not touched.
  if (!vantrel::TableFileFormatOf(value)) {
    throw ArgumentError(std::string(option) + " " + vantrel::ShownPath(value) + ": a " + kind +
                        " file name ends in .json, .tsv or .csv");
  }
  return value;
}

enum Option {
  // The values start at 1000, above the range of a char, to stay apart from the ':' and '?' that
  // getopt_long returns and from the characters it leaves in optopt. RefuseOption tests optopt >=
  // kTable, so kTable must stay the lowest.
  kTable = 1000, kCurve, kFormat, kSeparator, kTranspose, kRarefaction, kJackknife, kBootstrap,
  kSeed, kLevel, kThreads, kQuiet, kHelp, kVersion, kRecover, kPlot, kPlotKind,
  kPlotWidth, kUnits, kAlleleNoun, kLabel, kNames, kLong, kInterval, kPlotCurvesTo,
  kCurvePoints, kResample
};

// The options that shape the figures, which FigureOutputOf takes.
constexpr Option kFigureOptions[] = {kPlot, kPlotKind, kPlotWidth, kPlotCurvesTo, kUnits, kAlleleNoun, kLabel};

// The options that take a value and may be given once.
constexpr Option kSingleValued[] = {kFormat,   kSeparator, kRarefaction, kBootstrap, kSeed,
                                    kLevel,    kThreads,   kPlotKind,    kNames,     kPlotWidth,
                                    kUnits,    kAlleleNoun, kInterval,   kPlotCurvesTo,
                                    kCurvePoints, kResample};

// The third member of each row is null, which makes getopt_long return the row's last value. These
// values must be distinct, since ParseArguments looks an option's name up by its value. The row of
// nulls marks the end of the table for getopt_long.
constexpr option kOptionTable[] = {
    {"table", required_argument, nullptr, kTable},  {"curve", required_argument, nullptr, kCurve},
    {"format", required_argument, nullptr, kFormat},
    {"sep", required_argument, nullptr, kSeparator}, {"transpose", no_argument, nullptr, kTranspose},
    {"n", required_argument, nullptr, kRarefaction}, {"jackknife", no_argument, nullptr, kJackknife},
    {"bootstrap", required_argument, nullptr, kBootstrap}, {"seed", required_argument, nullptr, kSeed},
    {"level", required_argument, nullptr, kLevel},   {"threads", required_argument, nullptr, kThreads},
    {"interval", required_argument, nullptr, kInterval}, {"resample", required_argument, nullptr, kResample},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, kHelp},           {"version", no_argument, nullptr, kVersion},
    {"recover", no_argument, nullptr, kRecover},
    {"plot", required_argument, nullptr, kPlot},     {"plot-kind", required_argument, nullptr, kPlotKind},
    {"plot-curves-to", required_argument, nullptr, kPlotCurvesTo},
    {"curve-points", required_argument, nullptr, kCurvePoints},
    {"plot-width", required_argument, nullptr, kPlotWidth}, {"units", required_argument, nullptr, kUnits},
    {"allele-noun", required_argument, nullptr, kAlleleNoun}, {"label", required_argument, nullptr, kLabel},
    {"names", required_argument, nullptr, kNames},   {"long", no_argument, nullptr, kLong},
    {nullptr, 0, nullptr, 0},
};

// Takes one option and its value (null for an option without one).
void TakeOption(Arguments& arguments, vantrel::BootstrapOptions& bootstrap, int option, const char* value) {
  // The figure options have no case here, because ParseArguments sets them aside before calling
  // this. The cases that use the value belong to options declared with required_argument, so it is
  // not null there.
  switch (option) {
    // Appended and not assigned, so the option can be repeated and the files keep their order on
    // the command line.
    case kTable: arguments.tableOutputs.push_back(FileArgument("--table", "table", value)); break;
    case kCurve: arguments.curveOutputs.push_back(FileArgument("--curve", "curve", value)); break;
    case kCurvePoints:
      arguments.curvePoints = CurvePointsArgument(value);
      break;
    case kFormat: arguments.readOptions.format = FormatArgument(value); break;
    case kSeparator: arguments.readOptions.separator = SeparatorArgument(value); break;
    case kTranspose: arguments.readOptions.transpose = true; break;
    case kNames: arguments.readOptions.names = NamesArgument(value); break;
    case kLong: arguments.readOptions.longForm = true; break;
    case kRarefaction:
      // Whether the size suits the data cannot be told yet, as the input has not been read; only
      // the range of the type is checked.
      arguments.readOptions.rarefactionSize = WholeArgument<int32_t>("--n", value, 1, INT32_MAX);
      break;
    case kJackknife: arguments.jackknife = true; break;
    case kBootstrap:
      bootstrap.replicates = WholeArgument<int32_t>("--bootstrap", value, 1, 10000000);
      // This copy holds only the settings read so far: with --bootstrap 1000 --seed 7 its seed is
      // still the default. It marks that a bootstrap is wanted, and ParseArguments copies the
      // settings again after its loop.
      arguments.bootstrap = bootstrap;
      break;
    // Stored apart from the arguments, as --seed may come before --bootstrap, when there is no
    // bootstrap in them to hold it.
    case kSeed: bootstrap.seed = WholeArgument<uint64_t>("--seed", value, 0, UINT64_MAX); break;
    case kLevel: bootstrap.level = LevelArgument(value); break;
    case kInterval: bootstrap.interval = IntervalArgument(value); break;
    case kResample: bootstrap.resample = ResamplingArgument(value); break;
    case kThreads: arguments.workerThreads = WholeArgument<int>("--threads", value, 1, 1024); break;
    case kQuiet: arguments.quiet = true; break;
    case kHelp: arguments.help = true; break;
    case kVersion: arguments.version = true; break;
    case kRecover: arguments.recover = true; break;
  }
}

// The message of what getopt_long could not take: optopt is a long
// option given a value it does not take, an unknown short option, or 0
// for an unknown long option.
[[noreturn]] void RefuseOption(int option, const char* given) {
  const std::string shown = vantrel::ShownName(given);
  // A missing value is told apart by ':' only because the option string in ParseArguments starts
  // with a colon; without it getopt_long would return '?' here too.
  if (option == ':') throw ArgumentError("option " + shown + " needs a value");
  if (optopt >= kTable) throw ArgumentError("option " + shown + " takes no value");
  // One argument such as -xy can hold several short options, so the name is built from the
  // character in optopt and not from the whole argument.
  if (optopt != 0) {
    throw ArgumentError("unknown option " + vantrel::ShownName("-" + std::string(1, static_cast<char>(optopt))));
  }
  throw ArgumentError("unknown option " + shown);
}

Arguments ParseArguments(int argc, char** argv) {
  // The work goes in three steps: the options one by one, then the figure options together, then
  // the rules between options and the count of the remaining arguments. A failure in any step
  // throws ArgumentError, so a result that is returned has passed the checks for its action.
  Arguments arguments;
  vantrel::BootstrapOptions bootstrap;
  opterr = 0;  // the messages are the program's own
  std::set<int> given;
  std::vector<vantrel::FigureOption> figureOptions;
  // The option string names no short options. Once -1 is returned, optind is the index of the
  // first argument that is not an option.
  for (int option; (option = getopt_long(argc, argv, ":", kOptionTable, nullptr)) != -1;) {
    if (option == ':' || option == '?') RefuseOption(option, argv[optind - 1]);
    // getopt_long also accepts a unique abbreviation, so the full name is taken from the table:
    // --boot is reported as --bootstrap. The search finds a row because ':' and '?' were dealt
    // with above. The loop variable hides the struct of getopt.h, hence the leading colons.
    const std::string name = "--" + std::string(std::ranges::find(kOptionTable, option, &::option::val)->name);
    // The insertion is reached only for options in kSingleValued, and its second member is false
    // when the option was there already. Repeatable options and those without a value therefore do
    // not enter the set.
    if (std::ranges::find(kSingleValued, option) != std::end(kSingleValued) && !given.insert(option).second) {
      throw ArgumentError("option " + name + " is given twice");
    }
    if (std::ranges::find(kFigureOptions, option) != std::end(kFigureOptions)) {
      // Kept in the order given and handed over together after the loop, once the whole set is
      // known.
      figureOptions.push_back({name, optarg});
    } else {
      TakeOption(arguments, bootstrap, option, optarg);
    }
  }
  try {
    // Called even when the list is empty, and placed before the return for --help, so a wrong
    // figure option is refused there just as a wrong value in the loop is.
    arguments.figureOutput = vantrel::FigureOutputOf(figureOptions);
  } catch (const vantrel::EArgument& refused) {
    // Main catches ArgumentError around the parsing, so the refusal is thrown again as that type
    // to get the usage line and the exit status of wrong arguments.
    throw ArgumentError(refused.what());
  }
  // These two need no file names, so they leave before the remaining arguments are counted.
  if (arguments.help || arguments.version) return arguments;
  if (arguments.recover) {
    // The difference is the number of arguments left after the options.
    if (argc - optind != 1) throw ArgumentError("--recover takes OUTPUT alone");
    arguments.output = argv[optind];
    return arguments;
  }
  // --seed, --level, --interval and --resample may follow --bootstrap.
  if (arguments.bootstrap) arguments.bootstrap = bootstrap;
  // RequestOf passes both settings to TableOutput alone, so without a table file they would have
  // nowhere to go.
  if ((arguments.jackknife || arguments.bootstrap) && arguments.tableOutputs.empty()) {
    throw ArgumentError("--jackknife and --bootstrap add to the table files: give --table FILE too");
  }
  // --names is looked up among the options given and not by its value, so "none" conflicts with
  // --long just as "first" does.
  if (arguments.readOptions.longForm && (arguments.readOptions.transpose || given.contains(kNames))) {
    throw ArgumentError("--long takes neither --transpose nor --names: a long table's columns are "
                        "population, allele and count");
  }
  // One name is enough when something besides the report is written: "--table a.json data.txt"
  // passes with no OUTPUT, while "data.txt" alone is refused.
  const bool othersOutputs =
      !arguments.tableOutputs.empty() || !arguments.curveOutputs.empty() || arguments.figureOutput != nullptr;
  if (argc - optind != 2 && !(othersOutputs && argc - optind == 1)) {
    throw ArgumentError(othersOutputs ? "INPUT and at most OUTPUT are needed, and nothing more"
                                      : "INPUT and OUTPUT are both needed, and nothing more");
  }
  // getopt_long does not treat a lone - as an option, so it arrives here as a file name.
  arguments.input = argv[optind];
  if (argc - optind == 2) arguments.output = argv[optind + 1];
  return arguments;
}

// The run the arguments ask for: the report first, then the table files,
// the curve and the figures.
vantrel::RunRequest RequestOf(const Arguments& arguments) {
  vantrel::RunRequest request;
  request.inputPath = arguments.input;
  request.readOptions = arguments.readOptions;
  request.workerThreads = arguments.workerThreads;
  if (!arguments.output.empty()) {
    // Only OUTPUT is translated here; an INPUT of - is passed on as it stands.
    request.outputs.push_back(
        std::make_shared<vantrel::ReportOutput>(arguments.output == "-" ? "/dev/stdout" : arguments.output));
  }
  if (!arguments.tableOutputs.empty()) {
    // The whole list goes into one output, since the help text promises that the table files are
    // written all whole or none.
    request.outputs.push_back(std::make_shared<vantrel::TableOutput>(arguments.tableOutputs, arguments.jackknife,
                                                                     arguments.bootstrap));
  }
  for (const std::string& curve : arguments.curveOutputs) {
    // Each curve file is an output of its own, in line with the promise that each is whole or
    // absent by itself.
    request.outputs.push_back(std::make_shared<vantrel::CurveOutput>(curve, arguments.curvePoints));
  }
  // The object built during parsing is shared with the request, not built again.
  if (arguments.figureOutput) request.outputs.push_back(arguments.figureOutput);
  return request;
}

// Every message goes to standard error behind the program's name; status
// lines go to `status`, or nowhere without one; the bootstrap's progress
// to `progress`, when there is a bootstrap.
class BatchInterface : public vantrel::UserInterface {
 public:
  // Neither pointer is owned, and a null one switches its channel off. What they point to must
  // outlive this object, as it does in Main, where the progress is declared before the interface.
  BatchInterface(std::ostream* status, vantrel::BatchProgress* progress)
      : status_(status), progress_(progress) {}
  void ClearStatusText() override {}
  void AddStatusLine(const std::string& line) override {
    // Flushed line by line, so that a status line shows at once even when the stream is a pipe or
    // a file.
    if (status_) *status_ << line << '\n' << std::flush;
  }
  void ShowErrorBox(const std::string& text) override { Say(text); }
  void ShowPlainBox(const std::string& text, const std::string& detail) override {
    Say(text + " (" + detail + ")");
  }
  // Nothing has to be closed: the program ends when Main returns the exit status of the outcome.
  void RequestTerminate() override {}
  void ShowFailureReport(const std::exception& failure) override { Say(failure.what()); }
  void ShowWarning(const std::string& text) override { Say("warning: " + text); }
  void ShowNotice(const std::string& text) override { Say(text); }
  void ShowWait(const std::string& text) override { Say(text); }
  // The total is not needed, because Main gave the number of replicates to BatchProgress when it
  // built it.
  void ShowProgress(int32_t done, int32_t /*total*/) override {
    if (progress_) (*progress_)(done);
  }

 private:
  static void Say(const std::string& text) { std::cerr << "vantrel-batch: " << text << '\n'; }
  std::ostream* status_;
  vantrel::BatchProgress* progress_;
};

// Puts OUTPUT back after a run that was stopped while writing it.
int Recover(const std::string& output) {
  try {
    // The text that RecoverFile returns goes to standard output, while the lines it hands to the
    // callback go to standard error, so the two can be told apart.
    std::cout << vantrel::RecoverFile(output, [](const std::string& line) {
      std::cerr << "vantrel-batch: " << line << '\n';
    }) << '\n';
    return 0;
  } catch (const vantrel::Exception& failure) {
    std::cerr << "vantrel-batch: " << failure.what() << '\n';
    // The kind of failure selects the row, so the status agrees with the list that --help prints.
    return vantrel::RowOf(vantrel::ClassifyFailure(failure)).exitStatus;
  }
}

// Parses the arguments, deals with the actions that do no run, then builds the interface and the
// request and runs it. Failures take their exit status from the table of outcomes and not from
// numbers written here.
int Main(int argc, char** argv) {
  // The arguments as given, before getopt_long reorders them.
  const std::vector<std::string> given(argv + 1, argv + argc);
  Arguments arguments;
  try {
    arguments = ParseArguments(argc, argv);
  } catch (const ArgumentError& error) {
    // There is no BatchInterface yet, so the message is written directly, with the same program
    // name in front.
    std::cerr << "vantrel-batch: " << error.what() << '\n'
              << kUsageLine << "Try 'vantrel-batch --help' for more information.\n";
    return vantrel::RowOf(vantrel::RunOutcome::WrongArguments).exitStatus;
  }
  if (arguments.help) {
    std::cout << Help();
    return 0;
  }
  if (arguments.version) {
    std::cout << "vantrel-batch " << vantrel::kVersion << '\n';
    return 0;
  }
  if (arguments.recover) return Recover(arguments.output);
  // Declared after the short actions, so it exists only for a run. It needs its name: an unnamed
  // temporary would be destroyed at the end of this statement and not when Main returns.
  const vantrel::StopOnSignals stopOnSignals;
  std::optional<vantrel::BatchProgress> progress;
  if (arguments.bootstrap) {
    // The stream is null with --quiet or when standard error is not a terminal, so a log file is
    // not given as the place for progress. The object is made all the same and still receives the
    // counts.
    progress.emplace(arguments.quiet || !isatty(STDERR_FILENO) ? nullptr : &std::cerr,
                     arguments.bootstrap->replicates);
  }
  const bool reportToStandardOutput = arguments.output == "-";
  // With the report on standard output, status lines sent there would mix with it, so they move to
  // standard error. --quiet is tested first and wins over both streams.
  BatchInterface ui(arguments.quiet ? nullptr : reportToStandardOutput ? &std::cerr : &std::cout,
                    progress ? &*progress : nullptr);
  vantrel::RunRequest request = RequestOf(arguments);
  request.arguments = given;
  return vantrel::RowOf(vantrel::RunCommand(ui).Run(request).outcome).exitStatus;
}

}  // namespace

// Out of memory outside the run command too gives the documented message.
int main(int argc, char** argv) {
  // Must outlive the call to Main, which works on the argument array obtained from it.
  vantrel::CommandLine commandLine(argc, argv);
  try {
    return Main(commandLine.Count(), commandLine.Values());
  } catch (const std::bad_alloc&) {
    // The message is a literal, so no string has to be allocated when memory has just run out.
    std::cerr << "vantrel-batch: Out of memory\n";
    return vantrel::RowOf(vantrel::RunOutcome::OutOfMemory).exitStatus;
  }
}
