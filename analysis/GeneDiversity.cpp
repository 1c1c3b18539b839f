// Gene diversity within populations (Hk, hS), in total (hT), differentiation
// (Gst) and the change of hT when each population is removed (Ct = Cs + Cd).
#include "base/Arithmetic.h"
#include "analysis/Stages.h"

namespace vantrel {

// Tables are indexed from 1, so each dimension gets one extra slot and index 0 stays unused.
// Without withPairIdentity the populations x populations table is left empty, and
// ComputeGeneDiversity, which indexes it, needs it.
GeneDiversityWork CreateGeneDiversityWork(const AnalysisData& data, bool withPairIdentity) {
  const std::size_t populations = static_cast<std::size_t>(data.NbPop) + 1;
  return GeneDiversityWork{Rtens1(static_cast<std::size_t>(data.NbAll) + 1), Rtens3(populations),
                           withPairIdentity ? Rtens5(populations, populations) : Rtens5(), 0};
}

// The means must be complete first, since the deviations are taken from them. Counts must already
// hold frequencies.
void SumFrequencies(AnalysisData& data, GeneDiversityWork& work) {
  SumMeanFrequencies(data, work);
  SumFrequencyDeviations(data, work);
}

void SumMeanFrequencies(const AnalysisData& data, GeneDiversityWork& work) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  const Extended n = nbPop;
  Rtens1& meanFreq = work.MeanFreq;
  for (int32_t a = 1; a <= nbAll; ++a) {
    for (int32_t p = 1; p <= nbPop; ++p) {
      // Each term is divided and stored before the next is added. Dividing one final sum instead
      // could round differently and break the bit-for-bit match with FastSumMeanFrequencies.
      meanFreq[a] = Store(Extended{data.Counts[a][p]} / n + meanFreq[a]);
    }
  }
}

void SumFrequencyDeviations(AnalysisData& data, GeneDiversityWork& work) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  const Extended n = nbPop;
  const Rtens1& meanFreq = work.MeanFreq;
  Rtens3& sumSqDev = work.SumSqDev;
  // Only these two arrays are reset here; SumP2, MeanN and HarmonicN add to whatever data already
  // holds.
  for (int32_t p = 1; p <= nbPop; ++p) data.HsWithout[p] = data.HtWithout[p] = 0;
  for (int32_t a = 1; a <= nbAll; ++a) {
    for (int32_t p = 1; p <= nbPop; ++p) {
      const Extended frequency = data.Counts[a][p];
      const Extended deviation = frequency - meanFreq[a];
      sumSqDev[p] = Store(deviation * deviation + sumSqDev[p]);
      data.SumP2[p] = Store(frequency * frequency + data.SumP2[p]);
    }
  }
  for (int32_t a = 1; a <= nbAll; ++a) {
    work.SumMeanFreq2 = Store(Extended{meanFreq[a]} * meanFreq[a] + work.SumMeanFreq2);
  }
  for (int32_t p = 1; p <= nbPop; ++p) {
    data.MeanN = Store(Extended{data.N[p]} / n + data.MeanN);
    data.HarmonicN = Store(Divide(1, data.N[p]) + data.HarmonicN);
  }
  // Turns the sum of reciprocals into the harmonic mean: sizes 10 and 30 sum to 0.1333, and 2 /
  // 0.1333 gives 15, where MeanN is 20.
  data.HarmonicN = Store(Divide(n, data.HarmonicN));
}

void CompleteGeneDiversity(AnalysisData& data, const GeneDiversityWork& work) {
  SumDiversityWithin(data, work);
  SumHsWithout(data);
  CompleteDifferentiation(data, work);
}

void SumDiversityWithin(AnalysisData& data, const GeneDiversityWork& work) {
  const int32_t nbPop = data.NbPop;
  const Extended n = nbPop;
  for (int32_t p = 1; p <= nbPop; ++p) {
    const Extended size = data.N[p];
    // Small-sample correction: size 10 with SumP2 0.5 gives 10/9 * 0.5 = 0.556.
    data.Hk[p] = Store(Divide(size, size - 1) * (1 - Extended{data.SumP2[p]}));
    data.hS = Store(Extended{data.Hk[p]} / n + data.hS);
    // hT holds only the summed squared deviations until CompleteDifferentiation turns it into the
    // total diversity.
    data.hT = Store(Extended{data.hT} + work.SumSqDev[p]);
  }
}

void SumHsWithout(AnalysisData& data) {
  const int32_t nbPop = data.NbPop;
  const Extended n = nbPop;
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t q = 1; q <= nbPop; ++q) {
      if (q == p) continue;
      data.HsWithout[p] = Store(Extended{data.Hk[q]} / (n - 1) + data.HsWithout[p]);
    }
  }
}

void CompleteDifferentiation(AnalysisData& data, const GeneDiversityWork& work) {
  const int32_t nbPop = data.NbPop;
  const Extended n = nbPop;
  const int64_t orderedPairs = (int64_t{nbPop} - 1) * nbPop;
  // Equals 1 minus the mean identity over ordered pairs of distinct populations. Two populations
  // fixed for different alleles have means 0.5 and 0.5, so 1 - 0.5 = 0.5, plus deviations 1 / 2
  // pairs, gives 1.
  data.hT = Store((1 - Extended{work.SumMeanFreq2}) + Extended{data.hT} / orderedPairs);
  data.Gst = Store(1 - Divide(data.hS, data.hT));
  if (data.hT > 0) {
    for (int32_t p = 1; p <= nbPop; ++p) {
      data.Ct[p] = Store((Extended{data.hT} - data.HtWithout[p]) / data.hT);
      // (Hk - HsWithout) / n is hS minus the hS left after removing p, so Cs is the within part of
      // Ct and Cd the remainder.
      data.Cs[p] = Store((Extended{data.Hk[p]} - data.HsWithout[p]) / (n * data.hT));
      data.Cd[p] = Store(Extended{data.Ct[p]} - data.Cs[p]);
    }
  }
}

GeneDiversityWork ComputeGeneDiversity(AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  const Extended n = nbPop;
  GeneDiversityWork work = CreateGeneDiversityWork(data, true);
  SumFrequencies(data, work);
  Rtens5& pairIdentity = work.PairIdentity;
  for (int32_t q = 1; q <= nbPop; ++q) {
    for (int32_t r = 1; r <= nbPop; ++r) {
      if (r == q) continue;
      for (int32_t a = 1; a <= nbAll; ++a) {
        pairIdentity[q][r] =
            Store(Extended{data.Counts[a][q]} * data.Counts[a][r] + pairIdentity[q][r]);
      }
    }
  }
  // Averages 1 - identity over the (n - 1)(n - 2) ordered pairs that exclude p. It must run after
  // SumFrequencies, which zeroes HtWithout, and before CompleteGeneDiversity, which reads it for
  // Ct. With two populations no pair remains, so HtWithout stays 0 and the division by n - 2 is
  // never reached.
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t q = 1; q <= nbPop; ++q) {
      if (q == p) continue;
      for (int32_t r = 1; r <= nbPop; ++r) {
        if (r == p || r == q) continue;
        data.HtWithout[p] =
            Store(((1 - Extended{pairIdentity[q][r]}) / (n - 1)) / (n - 2) + data.HtWithout[p]);
      }
    }
  }
  CompleteGeneDiversity(data, work);
  return work;
}

}  // namespace vantrel
