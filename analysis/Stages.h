// The computing stages of a run, in the order RunAnalysis calls them. Each
// reads what earlier stages left in the data set and writes its own results
// there; none keeps state between runs.
#pragma once

#include "analysis/AnalysisData.h"

namespace vantrel {

// Sample sizes and allele frequencies.
void ComputeSampleSizes(AnalysisData& data);   // N, NAll, Tot, AlleleTotal; "Tot"
void CountsToFrequencies(AnalysisData& data);  // Counts become relative frequencies

// Rarefied allelic richness.
void RarefyPopulations(AnalysisData& data);  // AbsentProb, Pb, RS; "Nkk", "Nkkj"
void RarefyTotal(AnalysisData& data);        // AbsentProbTot, Pbt, RST; "Pbt"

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

// Each population against the pool of the others.
void ComputePairDiversity(AnalysisData& data);  // DHs, DHt, DGst; "DHtkk"

// Sampling variance of Hk.
void ComputeHkVariance(AnalysisData& data);  // SumP3, VarHk

// Mean frequency of each allele over the populations other than p, each
// frequency divided by NbPop - 1 before it is added, in ascending order.
Rtens4 MeanFrequencyWithout(const AnalysisData& data);

}  // namespace vantrel
