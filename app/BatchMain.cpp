// vantrel-batch [OPTIONS] INPUT OUTPUT: one analysis, as if both files had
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

#include <charconv>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BatchFigures.h"
#include "BatchProgress.h"
#include "base/Errors.h"
#include "base/Version.h"
#include "figures/Canvas.h"
#include "input/ReadOptions.h"
#include "report/TableExport.h"
#include "input/TableReader.h"
#include "report/AppendFile.h"
#include "run/RunCommand.h"

namespace {

constexpr const char* kUsageLine = "Usage: vantrel-batch [OPTIONS] INPUT OUTPUT\n";

constexpr const char* kDescription =
    "Analysis of diversity for haploid data: reads the table of allele (haplotype)\n"
    "counts in INPUT and appends the report to OUTPUT (created when missing, never\n"
    "emptied). INPUT - reads standard input; OUTPUT - writes the report to standard\n"
    "output, and the status lines then go to standard error.\n";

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
    "                  the extension. Written after the table files, whole or none.\n"
    "  --plot FILE     also draw figures of the results into FILE: SVG, PDF or PNG\n"
    "                  (300 dots per inch) as FILE ends in .svg, .pdf or .png; one\n"
    "                  journal column (85 mm) wide. Repeatable. Drawn after the\n"
    "                  report and the table files.\n"
    "  --plot-kind curves|contributions|diversity|all\n"
    "                  the figures of every --plot: rarefaction curves, the\n"
    "                  contributions to total diversity and richness, diversity\n"
    "                  and richness per population, or all three (the default)\n"
    "  --format native|delimited\n"
    "                  read INPUT in this format, whatever the rule below says\n"
    "  --sep SEP       the separator of a delimited table: , or ; or tab (also \\t);\n"
    "                  found from the header row when not given\n"
    "  --transpose     a delimited table with alleles in rows and populations in\n"
    "                  columns (populations in rows when not given)\n"
    "  --n N           the rarefaction size for a delimited table (the smallest\n"
    "                  population sample size when not given)\n"
    "  --jackknife     add to the table files the jackknife over populations of the\n"
    "                  totals hS, hT, Gst, RS, RT, RST: each value without each\n"
    "                  population, the standard error and the bias (four\n"
    "                  populations at least)\n"
    "  --bootstrap B   add to the table files B bootstrap replicates' standard\n"
    "                  error and percentile interval of every value (genes redrawn\n"
    "                  within each population; whole counts only)\n"
    "  --seed S        the bootstrap's seed, a whole number (1 when not given): the\n"
    "                  same seed gives the same files on any machine\n"
    "  --level L       the level of the bootstrap intervals, between 0 and 1\n"
    "                  (0.95 when not given)\n"
    "  --quiet         no status lines, no progress\n"
    "  --recover       vantrel-batch --recover OUTPUT puts OUTPUT back as it was\n"
    "                  when a run was stopped while writing it (the next run does\n"
    "                  so too), and does nothing else\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n";

// A text in lines of at most 79 characters, broken at spaces.
std::string WrappedText(std::string_view text) {
  std::string wrapped, line;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      wrapped += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return wrapped + line + '\n';
}

// The whole --help text, with the exit statuses of the table of outcomes.
std::string Help() {
  std::ostringstream text;
  text << kUsageLine << kDescription << "\nOptions:\n" << kOptionsText << "\nInput format:\n"
       << WrappedText(vantrel::kFormatRule) << "--format forces either format.\n\nExit status:\n";
  for (const vantrel::OutcomeRow& row : vantrel::Outcomes()) {
    text << std::setw(3) << row.exitStatus << "  " << row.meaning << '\n';
  }
  return text.str();
}

// A wrong command line; its message says what is wrong.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Arguments {
  bool help = false;
  bool version = false;
  bool recover = false;
  bool quiet = false;
  vantrel::ReadOptions readOptions;
  std::vector<std::string> tableOutputs;
  std::string curveOutput;
  bool jackknife = false;
  std::optional<vantrel::BootstrapOptions> bootstrap;
  vantrel::FigureRequest figures;
  std::string input, output;
};

vantrel::TableFormat FormatArgument(std::string_view value) {
  if (value == "native") return vantrel::TableFormat::Native;
  if (value == "delimited") return vantrel::TableFormat::Delimited;
  throw ArgumentError("--format takes native or delimited, not '" + std::string(value) + "'");
}

char SeparatorArgument(std::string_view value) {
  if (value == "," || value == ";") return value[0];
  if (value == "tab" || value == "\\t" || value == "\t") return '\t';
  throw ArgumentError("--sep takes , or ; or tab, not '" + std::string(value) + "'");
}

// A whole number within [low, high] given to an option.
template <typename Number>
Number WholeArgument(const char* option, std::string_view value, Number low, Number high) {
  Number number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < low || number > high) {
    throw ArgumentError(std::string(option) + " takes a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high) + ", not '" + std::string(value) + "'");
  }
  return number;
}

double LevelArgument(std::string_view value) {
  double level = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
  if (error != std::errc() || end != value.data() + value.size() || !(level > 0 && level < 1)) {
    throw ArgumentError("--level takes a number between 0 and 1, not '" + std::string(value) + "'");
  }
  return level;
}

// The name given to --table or --curve, which must end in .json, .tsv or .csv.
std::string FileArgument(const char* option, const char* kind, const std::string& value) {
  if (!vantrel::TableFileFormatOf(value)) {
    throw ArgumentError(std::string(option) + " '" + value + "': a " + kind +
                        " file name ends in .json, .tsv or .csv");
  }
  return value;
}

std::string PlotArgument(const std::string& value) {
  try {
    vantrel::FormatOfPath(value);
  } catch (const vantrel::EFigure&) {
    throw ArgumentError("--plot '" + value + "': a figure file name ends in .svg, .pdf or .png");
  }
  return value;
}

vantrel::FigureKind PlotKindArgument(const std::string& value) {
  try {
    return vantrel::FigureKindByName(value);
  } catch (const vantrel::EFigure&) {
    throw ArgumentError("--plot-kind takes curves, contributions, diversity or all, not '" + value +
                        "'");
  }
}

Arguments ParseArguments(int argc, char** argv) {
  enum Option {
    kTable = 1000, kCurve, kFormat, kSeparator, kTranspose, kRarefaction, kJackknife, kBootstrap,
    kSeed, kLevel, kQuiet, kHelp, kVersion, kRecover, kPlot, kPlotKind
  };
  static const option kOptionTable[] = {
      {"table", required_argument, nullptr, kTable},  {"curve", required_argument, nullptr, kCurve},
      {"format", required_argument, nullptr, kFormat},
      {"sep", required_argument, nullptr, kSeparator}, {"transpose", no_argument, nullptr, kTranspose},
      {"n", required_argument, nullptr, kRarefaction}, {"jackknife", no_argument, nullptr, kJackknife},
      {"bootstrap", required_argument, nullptr, kBootstrap}, {"seed", required_argument, nullptr, kSeed},
      {"level", required_argument, nullptr, kLevel},   {"quiet", no_argument, nullptr, kQuiet},
      {"help", no_argument, nullptr, kHelp},           {"version", no_argument, nullptr, kVersion},
      {"recover", no_argument, nullptr, kRecover},
      {"plot", required_argument, nullptr, kPlot},     {"plot-kind", required_argument, nullptr, kPlotKind},
      {nullptr, 0, nullptr, 0},
  };
  Arguments arguments;
  vantrel::BootstrapOptions bootstrap;
  bool bootstrapAsked = false;
  opterr = 0;  // the messages are the program's own
  for (int option; (option = getopt_long(argc, argv, ":", kOptionTable, nullptr)) != -1;) {
    switch (option) {
      case kTable: arguments.tableOutputs.push_back(FileArgument("--table", "table", optarg)); break;
      case kCurve: arguments.curveOutput = FileArgument("--curve", "curve", optarg); break;
      case kPlot: arguments.figures.paths.push_back(PlotArgument(optarg)); break;
      case kPlotKind: arguments.figures.kind = PlotKindArgument(optarg); break;
      case kFormat: arguments.readOptions.format = FormatArgument(optarg); break;
      case kSeparator: arguments.readOptions.separator = SeparatorArgument(optarg); break;
      case kTranspose: arguments.readOptions.transpose = true; break;
      case kRarefaction:
        arguments.readOptions.rarefactionSize = WholeArgument<int32_t>("--n", optarg, 1, INT32_MAX);
        break;
      case kJackknife: arguments.jackknife = true; break;
      case kBootstrap:
        bootstrap.replicates = WholeArgument<int32_t>("--bootstrap", optarg, 1, 10000000);
        bootstrapAsked = true;
        break;
      case kSeed: bootstrap.seed = WholeArgument<uint64_t>("--seed", optarg, 0, UINT64_MAX); break;
      case kLevel: bootstrap.level = LevelArgument(optarg); break;
      case kQuiet: arguments.quiet = true; break;
      case kHelp: arguments.help = true; break;
      case kVersion: arguments.version = true; break;
      case kRecover: arguments.recover = true; break;
      case ':': throw ArgumentError("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default:
        // optopt: a long option given a value it does not take, an unknown
        // short option, or 0 for an unknown long option.
        if (optopt >= kTable) {
          throw ArgumentError("option '" + std::string(argv[optind - 1]) + "' takes no value");
        }
        if (optopt != 0) {
          throw ArgumentError("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
        }
        throw ArgumentError("unknown option '" + std::string(argv[optind - 1]) + "'");
    }
  }
  if (arguments.help || arguments.version) return arguments;
  if (arguments.recover) {
    if (argc - optind != 1) throw ArgumentError("--recover takes OUTPUT alone");
    arguments.output = argv[optind];
    return arguments;
  }
  if (bootstrapAsked) arguments.bootstrap = bootstrap;
  if ((arguments.jackknife || bootstrapAsked) && arguments.tableOutputs.empty()) {
    throw ArgumentError("--jackknife and --bootstrap add to the table files: give --table FILE too");
  }
  if (argc - optind != 2) throw ArgumentError("INPUT and OUTPUT are both needed, and nothing more");
  arguments.input = argv[optind];
  arguments.output = argv[optind + 1];
  return arguments;
}

class BatchInterface : public vantrel::UserInterface {
 public:
  // Status lines go to status, or nowhere without one.
  explicit BatchInterface(std::ostream* status) : status_(status) {}
  void ClearStatusText() override {}
  void AddStatusLine(const std::string& line) override {
    if (status_) *status_ << line << '\n' << std::flush;
  }
  void ShowErrorBox(const std::string& text) override { std::cerr << "vantrel-batch: " << text << '\n'; }
  void ShowPlainBox(const std::string& text, const std::string& detail) override {
    std::cerr << "vantrel-batch: " << text << " (" << detail << ")\n";
  }
  void RequestTerminate() override {}
  void ShowFailureReport(const std::exception& failure) override {
    std::cerr << "vantrel-batch: " << failure.what() << '\n';
  }
  void ShowWarning(const std::string& text) override {
    std::cerr << "vantrel-batch: warning: " << text << '\n';
  }
  void ShowNotice(const std::string& text) override { std::cerr << "vantrel-batch: " << text << '\n'; }
  void ShowWait(const std::string& text) override { std::cerr << "vantrel-batch: " << text << '\n'; }

 private:
  std::ostream* status_;
};

}  // namespace

// Puts OUTPUT back after a run that was stopped while writing it.
int Recover(const std::string& output) {
  try {
    std::cout << vantrel::RecoverFile(output, [](const std::string& line) {
      std::cerr << "vantrel-batch: " << line << '\n';
    }) << '\n';
    return 0;
  } catch (const vantrel::Exception& failure) {
    std::cerr << "vantrel-batch: " << failure.what() << '\n';
    return vantrel::RowOf(vantrel::ClassifyFailure(failure)).exitStatus;
  }
}

int Main(int argc, char** argv) {
  Arguments arguments;
  try {
    arguments = ParseArguments(argc, argv);
  } catch (const ArgumentError& error) {
    std::cerr << "vantrel-batch: " << error.what() << '\n'
              << kUsageLine << "Try 'vantrel-batch --help' for more information.\n";
    return vantrel::RowOf(vantrel::RunOutcome::FilesNotChosen).exitStatus;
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
  const bool reportToStandardOutput = arguments.output == "-";
  BatchInterface ui(arguments.quiet ? nullptr : reportToStandardOutput ? &std::cerr : &std::cout);
  vantrel::RunCommand command(ui);
  command.InputFileName = arguments.input;
  command.OutputFileName = reportToStandardOutput ? "/dev/stdout" : arguments.output;
  command.readOptions = arguments.readOptions;
  command.tableOutputs = arguments.tableOutputs;
  command.jackknife = arguments.jackknife;
  command.bootstrap = arguments.bootstrap;
  command.curveOutput = arguments.curveOutput;
  std::optional<vantrel::BatchProgress> progress;
  if (arguments.bootstrap) {
    progress.emplace(arguments.quiet || !isatty(STDERR_FILENO) ? nullptr : &std::cerr,
                     arguments.bootstrap->replicates);
    command.bootstrapProgress = [&progress](int32_t done) { (*progress)(done); };
  }
  if (!arguments.figures.paths.empty()) {
    command.resultOutputs = [&figures = arguments.figures](const vantrel::InputTable&,
                                                           const vantrel::Results& results,
                                                           const vantrel::RarefactionCurve* curve) {
      vantrel::WriteFigures(figures, results, curve);
    };
    command.resultOutputsReadTheCurve = vantrel::DrawsCurves(arguments.figures);
  }
  return vantrel::RowOf(command.BitBtnAnalyseClick().outcome).exitStatus;
}

// Out of memory outside the run command too gives the documented message.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "vantrel-batch: Out of memory\n";
    return vantrel::RowOf(vantrel::RunOutcome::OutOfMemory).exitStatus;
  }
}
