// What an output of a run (the report, a table file, a curve file, a figure,
// and any to come) asks to have computed, what one run computed for its
// outputs, and the outputs themselves. A front end puts the outputs it
// wants into a run request; the run command gathers their needs, has
// everything computed once, before anything is written, and then gives the
// same products to each output in the request's order. An output only
// writes: it computes nothing of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Jackknife.h"
#include "analysis/RarefactionCurve.h"
#include "analysis/Results.h"
#include "base/CurveValues.h"
#include "base/Notices.h"

namespace vantrel {

// How much of the rarefaction curve an output reads.
enum class CurveExtent { None, AtRarefactionSize, Whole };

struct OutputNeeds {
  CurveExtent curve = CurveExtent::None;
  bool jackknife = false;
  std::optional<BootstrapOptions> bootstrap;
  // The curve of every population up to its own sample size, beyond n
  // (RunProducts::sampleCurve), for figures.
  bool sampleCurve = false;
  // With sampleCurve: the populations whose standard errors it carries
  // beyond n, chosen from its values (ComputeCarriedCurve's `beyond`);
  // none given: every population's, with every other value.
  std::shared_ptr<const ErrorsBeyondN> sampleCurveErrors = nullptr;
};

// How far beyond n the curve to each sample's size goes at most, in units of n.
inline constexpr double kSampleCurveReach = 10;

// The needs of two outputs together: the larger part of the curve, the
// jackknife and the curve to each sample's size when either reads them
// (with the standard errors beyond n that either reads), the
// bootstrap that either asks for (two different bootstraps in one run raise
// EArgument).
OutputNeeds Combined(const OutputNeeds& first, const OutputNeeds& second);

// Everything one run computed for its outputs.
struct RunProducts {
  std::string inputName;              // the input file as the user named it
  std::string inputSha256;            // of the input's bytes (InputTable::InputSha256)
  std::vector<std::string> arguments; // the front end's (RunRequest::arguments)
  Results results;
  std::vector<std::string> warnings;  // of the read, then of the run
  std::optional<RarefactionCurve> curve;  // as much of it as an output reads, up to n
  std::optional<RarefactionCurve> sampleCurve;  // up to the largest sample, at most kSampleCurveReach n
  std::optional<JackknifeTotals> jackknife;
  std::optional<BootstrapSummary> bootstrap;
};

// What an output may tell the user while it writes.
struct OutputNotes {
  WaitNotice wait;
  WarningNotice warning;  // e.g. a file written without its safety net
};

class Output {
 public:
  virtual ~Output() = default;
  virtual OutputNeeds Needs() const { return {}; }
  // The files the output writes, each as its name will be opened (a file
  // written beside another's name too), and what the output is to a user
  // ("the report", "the table file"), for a message naming a file.
  virtual std::vector<std::string> Paths() const = 0;
  virtual std::string Use() const = 0;
  // Whether the output adds to what its file holds (the report, which may so
  // go to the end of the input file itself) rather than replacing it.
  virtual bool Appends() const { return false; }
  // Writes the output. A failure raises one of the program's failure types;
  // whatever the output had written before stays as it was.
  virtual void Write(const RunProducts& products, const OutputNotes& notes) const = 0;
};

}  // namespace vantrel
