// The analysis data set: the working area of one run. It holds the results
// as they are built (the Results part), the table's counts, which become
// relative frequencies from the fourth stage on, and the work arrays that
// several stages share. It lives inside RunAnalysis only; what outlives a
// run is the Results part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/KeptProducts.h"
#include "analysis/Results.h"
#include "base/Arrays.h"
#include "base/Table.h"

namespace vantrel {

// How the stages are computed: Fast (analysis/FastStages.h, on every core)
// or Literal (analysis/Stages.h, one thread, step by step as defined). Both
// give the same results bit for bit and the same failures.
enum class Engine { Fast, Literal };

struct AnalysisData : Results {
  AnalysisData() = default;
  // The sizes and counts of a table, with every result array created for
  // them, all zero: a table converts to a fresh working area.
  AnalysisData(const InputTable& table);  // NOLINT(google-explicit-constructor)
  // The sizes of a table and its counts, taken over; every result array
  // but the absence probabilities, which only the literal engine keeps.
  AnalysisData(const InputTable& sizes, Rtens4&& counts, Engine engine);

  Rtens4 Counts;      // counts as read; relative frequencies from the fourth stage on
  Rtens4 AbsentProb;  // [allele][population]: absence probability at the rarefaction size
                      // (literal engine only: a fast run keeps none)
  // Fast engine only: for each p, the sum over alleles of the frequency in p
  // times the mean frequency without p, from the richness-without stage to
  // the pair stage.
  Rtens3 PoolIdentitySums;
  // Fast engine only: the rarefaction products kept from earlier runs on
  // tables of the same sample sizes, which this run takes and adds to; none
  // for a run on its own.
  KeptProducts* Kept = nullptr;

  // Creates every result array for the current NbAll and NbPop, all zero;
  // the absence probabilities only when asked.
  void CreateResultArrays(bool withAbsentProb = true);
};

// The bytes a run of this engine on a table of these sizes, with this many
// worker threads, keeps at once at its largest (an estimate).
double RunNeed(int32_t nbAll, int32_t nbPop, int workers, Engine engine);

// Raises EOutOfMemory when that need is more than the machine's memory,
// before anything is allocated: only the engine that will run is sized.
void EnsureRunFits(int32_t nbAll, int32_t nbPop, int workers, Engine engine);

// The name of each population as the results give it: the table's name, or
// the population's number when the table names none; index 0 unused.
std::vector<std::string> PopulationNames(const InputTable& table);

// One analysis of a table: creates the working area, runs every stage of
// the run sequence in order and returns the results. No file, status text
// or user interface is involved; a failure leaves nothing behind.
Results RunAnalysis(const InputTable& table, Engine engine = Engine::Fast);
// The same, taking the table's counts over instead of copying them: the
// table's Counts are left empty. For a caller that needs them no more, so
// that a large table is not held twice.
Results RunAnalysis(InputTable&& table, Engine engine = Engine::Fast);
// The same with the fast engine, taking and adding to the products kept
// from earlier runs on tables of the same sample sizes and rarefaction size.
Results RunAnalysis(InputTable&& table, KeptProducts& kept);

// The stages of the run sequence on a data set whose result arrays exist;
// the working area stays for inspection.
void RunStages(AnalysisData& data, Engine engine);

// First stage: clears the totals that later stages accumulate into.
void ResetTotals(AnalysisData& data);

}  // namespace vantrel
