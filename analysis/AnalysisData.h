// The analysis data set: the table read from the input file, the result
// arrays of one run and the scalar results. One run creates the result
// arrays, runs the ten stages in their fixed order and releases the arrays
// again on every way out.
#pragma once

#include <cstdint>
#include <string>

#include "base/Arrays.h"
#include "report/StatusText.h"

namespace vantrel {

struct AnalysisData {
  // Input fields, kept until the next read.
  int32_t NbAll = 0;
  int32_t NbPop = 0;
  int32_t RarefactionSize = 0;
  Rtens4 Counts;  // counts as read; relative frequencies from the fourth stage on

  // Result arrays, alive for one run.
  Rtens4 AbsentProb;
  Rtens3 N, SumP2, SumP3, Hk, VarHk, DHs, DHt, DGst, HsWithout, HtWithout, Ct, Cs, Cd, Pb, Crt,
      Crs, Crd, NAll;
  Rtens1 AbsentProbTot;
  Itens1 AlleleTotal;

  // Scalar results, kept from one run to the next.
  int32_t Tot = 0;
  double hS = 0, hT = 0, Gst = 0, MeanN = 0, HarmonicN = 0, RS = 0, Pbt = 0, RST = 0;

  // Creates every result array for the current NbAll and NbPop, all zero.
  void CreateResultArrays();
  void ReleaseResultArrays();

 private:
  // Replaces every result array by a zero-filled one of these sizes.
  void SizeResultArrays(std::size_t alleles, std::size_t populations);
};

// Raises EOutOfMemory when a run on a table of these sizes would need more
// memory than the machine has, before anything is allocated.
void EnsureMemoryFor(int32_t nbAll, int32_t nbPop);

// How the stages are computed: Fast (analysis/FastStages.h, on every core)
// or Literal (analysis/Stages.h, one thread, step by step as defined). Both
// give the same report byte for byte and the same failures.
enum class Engine { Fast, Literal };

// The computing stages of a run (all but the report) on result arrays that
// CreateResultArrays has made; the arrays stay for inspection.
void RunStages(AnalysisData& data, Engine engine);

// One analysis of what the last successful read left in the data set; the
// last stage appends the report to the file at outputPath.
void RunAnalysis(AnalysisData& data, const std::string& outputPath, StatusText& status,
                 Engine engine = Engine::Fast);

// First stage: clears the totals that later stages accumulate into.
void ResetTotals(AnalysisData& data);

}  // namespace vantrel
