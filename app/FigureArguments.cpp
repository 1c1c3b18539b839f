// The figure options of vantrel-batch in a build with figures: each value
// checked, in the order given, then one FigureOutput for every --plot file.
#include "FigureArguments.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string_view>

#include "base/Errors.h"
#include "base/Shown.h"
#include "figures/FigureOutput.h"

namespace vantrel {
namespace {

// Does not return: callers rely on the throw and go on as if the value were good.
[[noreturn]] void Refuse(const std::string& option, const std::string& takes, std::string_view value) {
  throw EArgument(option + " takes " + takes + ", not " + ShownName(value));
}

// A value of an option that takes one word of a list.
std::string WordArgument(const FigureOption& given, std::initializer_list<std::string_view> words,
                         const char* takes) {
  if (std::find(words.begin(), words.end(), given.value) == words.end()) Refuse(given.name, takes, given.value);
  return given.value;
}

double PlotWidthArgument(const FigureOption& given) {
  const std::string_view value = given.value;
  double width = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), width);
  // The whole value must be the number: "170mm" leaves end before the last character and is
  // refused. The range is tested as a negated "inside", so "nan", which from_chars accepts and
  // which fails both comparisons, is refused too.
  if (error != std::errc() || end != value.data() + value.size() || !(width >= 40 && width <= 500)) {
    Refuse(given.name, "a width in millimetres from 40 to 500", value);
  }
  return width;
}

// The names given to --label, separated by commas.
void AddLabels(std::vector<std::string>& labelled, std::string_view value) {
  std::size_t start = 0;
  while (start <= value.size()) {
    // Without a further comma the end of the value closes the last name. For "a,,b" the names run
    // from 0 to 1 and from 3 to 4; the empty one between the commas is skipped, and start becomes
    // 5, past the size of 4, which ends the loop.
    const std::size_t comma = std::min(value.find(',', start), value.size());
    if (comma > start) labelled.emplace_back(value.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace

const bool kFiguresBuilt = true;

// Repeated --plot and --label options add up, while for the other options the last one given wins.
std::shared_ptr<Output> FigureOutputOf(const std::vector<FigureOption>& given) {
  std::vector<std::string> paths;
  FigureKind kind = FigureKind::All;
  FigureOptions options;
  for (const FigureOption& option : given) {
    const std::string& name = option.name;
    if (name == "--plot") {
      try {
        // Called only for its exception: a wrong extension is refused here, before a run starts
        // writing to that path.
        FormatOfPath(option.value);
      } catch (const EFigure&) {
        throw EArgument("--plot " + ShownPath(option.value) + ": a figure file name ends in .svg, .pdf or .png");
      }
      paths.push_back(option.value);
    } else if (name == "--plot-kind") {
      try {
        kind = FigureKindByName(option.value);
      } catch (const EFigure&) {
        Refuse(name, "curves, contributions, diversity or all", option.value);
      }
    } else if (name == "--plot-width") {
      options.widthMillimetres = PlotWidthArgument(option);
    } else if (name == "--plot-curves-to") {
      // WordArgument has already refused other words, so a false comparison can only mean "n".
      options.curvesToSampleSize = WordArgument(option, {"sample", "n"}, "sample or n") == "sample";
    } else if (name == "--units") {
      options.sampleNoun = WordArgument(option, {"genes", "individuals"}, "genes or individuals");
    } else if (name == "--allele-noun") {
      options.alleleNoun =
          WordArgument(option, {"alleles", "species", "haplotypes"}, "alleles, species or haplotypes");
    } else if (name == "--label") {
      AddLabels(options.labelled, option.value);
    }
  }
  // Tested after the loop, so a wrong value is refused even when no --plot was given.
  if (paths.empty()) return nullptr;
  return std::make_shared<FigureOutput>(paths, kind, options);
}

}  // namespace vantrel
