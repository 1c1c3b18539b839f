// The running sums "without p" of a square matrix of terms, bit for bit as
// the literal loop gives them, in populations^2 work instead of
// populations^3. The literal loop (the hT of the populations without p, in
// the gene diversity stage) is, for every p in 1 .. n:
//
//   sum = 0
//   for q in 1 .. n, q != p:
//     for r in 1 .. n, r != p, r != q:
//       sum = double(terms[q][r] + sum)   // extended addition, then rounded to double
//
// LiteralSumsWithout does exactly that; ReplaySumsWithout gives the same
// bits. Why it may, and how, is written at the head of RunningSumReplay.cpp
// and in docs/performance.md.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Arithmetic.h"

namespace vantrel {

// Writes the terms of row q to row[1 .. n] (row[0] and row[q] are not read).
using TermRowSource = std::function<void(int32_t q, Extended* row)>;

// sums[p - p0] for p in [p0, p1), 1 <= p0 <= p1 <= n + 1: the literal loop,
// step by step. Any terms: negative, zero of either sign, not finite.
void LiteralSumsWithout(int32_t n, const TermRowSource& rows, int32_t p0, int32_t p1,
                        double* sums);

// The same values, bit for bit, for any terms. Rows whose terms are all
// finite and not below zero are replayed; a row with a negative or
// non-finite term, and every step the replay cannot vouch for, is done
// literally. Works on one thread; blocks of p run on separate threads.
void ReplaySumsWithout(int32_t n, const TermRowSource& rows, int32_t p0, int32_t p1,
                       double* sums);

// Counters of the last ReplaySumsWithout on this thread, for the tests and
// the benchmarks: how much was replayed and how much done literally.
struct ReplayCounters {
  int64_t replayedStretches = 0;  // stretches of a row added as one whole number of units
  int64_t literalSteps = 0;       // single additions made literally
  int64_t tablesBuilt = 0;        // (row, binade) increment tables built
  int64_t literalRows = 0;        // rows done literally for every p (negative or non-finite term)
  int64_t crossings = 0;          // stretches cut by a binade crossing
  int64_t tieColumns = 0;         // table columns whose increment depends on the parity (ties)
};
ReplayCounters LastReplayCounters();

}  // namespace vantrel
