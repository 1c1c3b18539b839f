// The fast stages: the same values as the literal stages of
// analysis/Stages.h, bit for bit, and the same failure (type and message) at
// the same population and allele, in far less time on large tables. They
// spread independent accumulators over threads and interleave them, skip
// additions of an exact zero (which leave a sum unchanged), share the
// leading additions of sums that begin alike, and take the rarefaction
// product of an absent allele as exactly 1; no sum is ever reordered.
// Where an intermediate value overflows (only possible with absurd counts)
// a fast stage hands the whole stage to its literal version, which raises
// the failure where the literal order meets it. The three rarefactions take
// the products kept from earlier runs when the run keeps them
// (AnalysisData::Kept), and keep those they compute.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/Stages.h"

namespace vantrel {

// As ComputeSampleSizes, CountsToFrequencies and ComputeHkVariance, walking
// the table in its allele-major order.
void FastComputeSampleSizes(AnalysisData& data);
void FastCountsToFrequencies(AnalysisData& data);
void FastComputeHkVariance(AnalysisData& data);

// As RarefyPopulations. When data.AbsentProb is empty (a fast run keeps no
// absence probabilities: nothing after this stage reads them) Pb is summed
// as they come and they are not stored.
void FastRarefyPopulations(AnalysisData& data);

// As RarefyTotal.
void FastRarefyTotal(AnalysisData& data);

// PooledAbsenceProbability(tot, totals[i], n) for every i, bit for bit, the
// products side by side; a total that the unchecked products cannot take
// (a negative total, n above tot) goes to the literal function, in the
// order of totals, so that the failure raised is the one the literal calls
// in that order meet first.
std::vector<double> FastPooledAbsenceProbabilities(int32_t tot, const std::vector<int32_t>& totals, int32_t n);

// PooledAbsenceProbability(tot, alleleTotal[a], n) for a = 1 .. alleles
// (index 0 unused), each distinct total once with
// FastPooledAbsenceProbabilities, in the order the alleles first hold them:
// a table of millions of alleles holds few distinct totals, and each
// product takes n factors.
std::vector<double> FastPooledAbsenceByAllele(int32_t tot, const std::vector<int32_t>& alleleTotal, int32_t alleles,
                                              int32_t n);

// As MeanFrequencyWithout, except that a sum that overflows is left as an
// infinity or a not-a-number instead of raising.
Rtens4 FastMeanFrequencyWithout(const AnalysisData& data);

// As RarefyWithoutPopulation, given FastMeanFrequencyWithout(data).
void FastRarefyWithoutPopulation(AnalysisData& data, const Rtens4& meanFreqWithout);

// As ComputeGeneDiversity, without returning the work data.
void FastComputeGeneDiversity(AnalysisData& data);
// Its parts that sum in populations^2 or alleles x populations steps: as
// SumMeanFrequencies and SumHsWithout (the sums side by side).
void FastSumMeanFrequencies(const AnalysisData& data, GeneDiversityWork& work);
void FastSumHsWithout(AnalysisData& data);

// For each p, the sum over the alleles of Counts[a][p] * meanFreqWithout[a][p]
// (frequencies by then), as ComputePairDiversityFrom adds it, unchecked.
Rtens3 FastPoolIdentitySums(const AnalysisData& data, const Rtens4& meanFreqWithout);

// As ComputePairDiversity, given FastPoolIdentitySums of the same frequencies.
void FastComputePairDiversity(AnalysisData& data, const Rtens3& poolIdentitySums);

}  // namespace vantrel
