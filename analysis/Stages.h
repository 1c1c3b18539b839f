// The computing stages of a run, in the order RunAnalysis calls them. Each
// reads what earlier stages left in the data set and writes its own results
// there; none keeps state between runs. These are the literal stages, which
// follow the defined loops step by step; analysis/FastStages.h gives the same
// values faster. The steps that both share are declared here too.
#pragma once

#include "analysis/AnalysisData.h"
#include "base/Arithmetic.h"

namespace vantrel {

// Sample sizes and allele frequencies.
void ComputeSampleSizes(AnalysisData& data);   // N, NAll, Tot, AlleleTotal; "Tot"
void CountsToFrequencies(AnalysisData& data);  // Counts become relative frequencies

// Rarefied allelic richness.
void RarefyPopulations(AnalysisData& data);  // AbsentProb, Pb, RS; "Nkk", "Nkkj"
void RarefyTotal(AnalysisData& data);        // AbsentProbTot, Pbt, RST; "Pbt"

// The tags raised by a rarefaction product: a sample size of 0 where the
// product starts, a divisor (size - k) of 0 inside it.
struct RarefactionTags {
  const char* zeroSize;
  const char* zeroDivisor;
};
inline constexpr RarefactionTags kPopulationTags{"Nkk", "Nkkj"};
inline constexpr RarefactionTags kPoolWithoutTags{"Tot2kk", "Tot2kkj"};

// Probability that none of the `taken` genes of one allele is among n genes
// drawn without replacement from a sample of `size` genes: 0 when fewer than
// n genes carry other alleles, else the product over k = 0 .. n - 1 of
// (size - taken - k) / (size - k), each factor applied to the stored value.
double AbsenceProbability(double size, Extended taken, int32_t n, const RarefactionTags& tags);
// The same for the pooled sample, on whole numbers: `alleleTotal` of the
// `tot` genes carry the allele; the differences are formed in 32 bits.
double PooledAbsenceProbability(int32_t tot, int32_t alleleTotal, int32_t n);
// Pb from AbsentProb, then RS.
void SumPopulationRichness(AnalysisData& data);
// Pbt from AbsentProbTot, then RST; "Pbt".
void SumPooledRichness(AnalysisData& data);

// Richness with one population removed. The work arrays are exposed so
// that they can be checked on their own.
struct RichnessWithout {
  Rtens4 MeanFreqWithout;     // mean frequency over the populations other than p
  Rtens3 Tot2;                // Tot - N[p]
  Itens4 AlleleTotalWithout;  // expected counts of the pool without p, rounded
  Rtens4 AbsentProbWithout;   // absence probabilities in that pool
  Rtens3 PbtWithout;          // rarefied richness of that pool
};
RichnessWithout ComputeRichnessWithout(const AnalysisData& data);
void RarefyWithoutPopulation(AnalysisData& data);  // Crt, Crs, Crd; "Tot2kk", "Tot2kkj"
// Crt, Crs and Crd from the richness of each pool without p.
void WriteRichnessChanges(AnalysisData& data, const Rtens3& pbtWithout);

// Gene diversity and differentiation. The work data of the stage.
struct GeneDiversityWork {
  Rtens1 MeanFreq;          // mean frequency of each allele over all populations
  Rtens3 SumSqDev;          // sum over alleles of (f - MeanFreq)^2
  Rtens5 PairIdentity;      // [q][r]: sum over alleles of f[a][q] * f[a][r]
  double SumMeanFreq2 = 0;  // sum over alleles of MeanFreq^2
};
// SumP2, Hk, MeanN, HarmonicN, hS, hT, Gst, HsWithout, HtWithout, Ct, Cs, Cd;
// returns its work data, which a run drops.
GeneDiversityWork ComputeGeneDiversity(AnalysisData& data);
// Its steps around the pair identities: the work data (PairIdentity only on
// request); clearing HsWithout and HtWithout, then MeanFreq, SumSqDev, SumP2,
// SumMeanFreq2, MeanN, HarmonicN; and, once HtWithout is complete, Hk, hS,
// HsWithout, hT, Gst, Ct, Cs, Cd.
GeneDiversityWork CreateGeneDiversityWork(const AnalysisData& data, bool withPairIdentity);
void SumFrequencies(AnalysisData& data, GeneDiversityWork& work);
void CompleteGeneDiversity(AnalysisData& data, const GeneDiversityWork& work);
// SumFrequencies in its two parts: MeanFreq; then the rest, from MeanFreq.
void SumMeanFrequencies(const AnalysisData& data, GeneDiversityWork& work);
void SumFrequencyDeviations(AnalysisData& data, GeneDiversityWork& work);
// CompleteGeneDiversity in its three parts: Hk, hS and the first part of hT;
// HsWithout, from Hk; the rest, from both.
void SumDiversityWithin(AnalysisData& data, const GeneDiversityWork& work);
void SumHsWithout(AnalysisData& data);
void CompleteDifferentiation(AnalysisData& data, const GeneDiversityWork& work);

// Each population against the pool of the others.
void ComputePairDiversity(AnalysisData& data);  // DHs, DHt, DGst; "DHtkk"
// The same from mean frequencies without p computed beforehand.
void ComputePairDiversityFrom(AnalysisData& data, const Rtens4& meanFreqWithout);

// Sampling variance of Hk.
void ComputeHkVariance(AnalysisData& data);  // SumP3, VarHk

// Mean frequency of each allele over the populations other than p, each
// frequency divided by NbPop - 1 before it is added, in ascending order.
Rtens4 MeanFrequencyWithout(const AnalysisData& data);

}  // namespace vantrel
