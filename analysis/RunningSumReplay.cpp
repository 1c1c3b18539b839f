// Running sums without p, replayed exactly. The literal loop adds, for each
// p, about n^2 terms one by one: s = double(t + s), the addition made in
// the x87 extended type (64-bit significand) and the result rounded to
// double. Over all p that is n^3 roundings. The replay gets the same bits
// with n^2 table work, as follows.
//
// The argument. Let s > 0 be a normal double in the binade [2^e, 2^(e+1)),
// u = 2^(e-52) its unit in the last place and g = 2^(e-63) the extended
// unit there, so s = S*u with 2^52 <= S < 2^53, and let t >= 0 with
// s + t <= 2^(e+1) (exactly).
// 1. The extended addition rounds s + t on the grid g (the values of
//    [2^e, 2^(e+1)] in the extended type are the multiples of g there). s is
//    a multiple of g, and s/g = S*2^11 is even, so the nearest multiple of g
//    to s + t, ties to even, is s + R(t), where R(t) is t rounded to the
//    grid g the same way: the first rounding does not depend on s.
// 2. The rounding to double puts s + R(t) on the grid u (the doubles of
//    [2^e, 2^(e+1)], 2^(e+1) included). (s + R(t))/u = S + R(t)/u: the
//    nearest whole number is S plus the nearest whole number to R(t)/u,
//    except when R(t)/u lies halfway between two whole numbers (the tie),
//    where the even neighbour is taken, which depends on S's parity only.
// So the result is s + k*u, with a whole k >= 0 that depends on t, e and S's
// parity only: k(t, e, lane), lane = S mod 2. The hardware gives k itself:
// add t once to 2^e (S = 2^52, even) and once to 2^e + u (odd), each by the
// same double(t + base) as the literal loop, and count the units between
// the result and the base (the difference of their bit patterns). That is
// valid when base + t <= 2^(e+1), i.e. t <= 2^e - u; a larger t is given an
// increment of 2^53, which no stretch can take (below).
// 3. Whole numbers add exactly in any grouping. Along a row of terms, a sum
//    in the binade e moves from (column c, lane) to (column c + 1, lane of
//    S + k), adding k units. Per row and binade, rest[lane][c], the units
//    added from column c to the row's end starting in that lane, is one
//    backward pass; the units a stretch a .. b adds is then
//    rest[lane at a][a] - rest[lane at b + 1][b + 1]. The lane reached at
//    b + 1 follows from the parities: where k(t, e, 0) and k(t, e, 1) have
//    different parities (a tie) both lanes go on in one lane; elsewhere both
//    flip or both stay. So the lane at b + 1 is fixed by the last tie
//    column before it, or, when the stretch holds no tie, by the start lane
//    and the flips of the stretch (a prefix xor).
// 4. When is a stretch of steps all inside the binade? Step i adds k_i with
//    t_i <= k_i*u + u/2 + g/2 < (k_i + 1)*u (both roundings move by at most
//    half their unit). If the replayed end value S_end = S + sum k_i is
//    below 2^53, then, by induction over the steps (each true s_i equals
//    the replayed one), s_i + t_i < s_(i+1) + u <= s_end + u <= 2^(e+1):
//    every step met the condition above, and the replayed value is exact.
//    If S_end >= 2^53, the first step c where the replayed sum reaches 2^53
//    is found by bisection (the partial sums only grow); the steps before c
//    are exact by the same argument, and step c is made literally. The sum
//    is then in a new binade (or stays, if the literal step rounded down),
//    and the replay goes on from c + 1 with that binade's table.
// 5. Everything else is literal: a sum at +0 skips the zero terms (+0 plus
//    +0 or -0 is +0) and takes its first non-zero term literally; sums that
//    are subnormal, negative, -0 or a not-a-number take their steps
//    literally; a sum at +infinity stays there (terms are finite, >= 0);
//    a row with a negative or non-finite term is added literally, step by
//    step, for every p. The zero on the diagonal (r = q) is in the tables
//    with k = 0, which changes no sum in the replayed domain (s > 0), and is
//    skipped in the literal steps, as the literal loop skips it.
// For each p, row q is two stretches, columns 1 .. p - 1 and p + 1 .. n,
// and row p is skipped. Tables are built per (row, binade) when a sum first
// needs them; within a row the sums of all p lie in one or two binades, so a
// row costs one or two tables, O(n) each, and each p costs O(1) per row plus
// a bisection per binade crossing (about log2 of the sum's growth per p over
// the whole run). A row that would need more tables than a bound does the
// rest of its steps literally, so no input is slower than the literal loop
// by more than a constant.
#include "analysis/RunningSumReplay.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace vantrel {
namespace {

__extension__ typedef __int128 Units;

constexpr int64_t kLowestS = int64_t{1} << 52;
constexpr int64_t kBinadeEnd = int64_t{1} << 53;  // S + units reaching this leaves the binade
constexpr int64_t kTooLarge = int64_t{1} << 53;   // the increment of a term too large for a binade
// Tables kept per row: the first row a sum meets starts at its first term
// and grows by about log2(populations) binades along the row, all of which
// the sums of the later populations pass through again, in the same order
// (fewer kept would evict each table just before it is needed).
constexpr std::size_t kTablesKept = 24;
constexpr int kTableBuildsPerRow = 64;

thread_local ReplayCounters counters;

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// The increments of one row of terms in one binade.
struct BinadeTable {
  int exponent = INT_MIN;  // INT_MIN: not valid for the current row
  uint64_t lastUse = 0;
  std::vector<Units> rest[2];       // [lane][c]: units from column c to n starting in lane; [n+1] = 0
  std::vector<int32_t> lastMerge;   // [c]: the last column < c where both lanes go on in one (0: none)
  std::vector<uint8_t> flips;       // [c]: xor of the lane flips of the other columns < c
  std::vector<uint8_t> mergedLane;  // [m]: the lane both go on in at a merging column m

  // The lane at column c of a sum that was in lane `lane` at column a <= c.
  int LaneAt(int32_t c, int32_t a, int lane) const {
    const int32_t m = lastMerge[c];
    if (m >= a) return mergedLane[m] ^ flips[m + 1] ^ flips[c];
    return lane ^ flips[a] ^ flips[c];
  }
  // Units added by columns a .. b (b >= a - 1) from lane `lane` at a.
  Units Stretch(int32_t a, int32_t b, int lane) const {
    return rest[lane][a] - rest[LaneAt(b + 1, a, lane)][b + 1];
  }
};

class RowReplayer {
 public:
  explicit RowReplayer(int32_t n)
      : n_(n), row_(static_cast<std::size_t>(n) + 2), nextNonZero_(static_cast<std::size_t>(n) + 2) {
    tables_.reserve(kTablesKept);  // pointers to tables stay valid
  }

  Extended* Row() { return row_.data(); }

  // Takes row q as filled in Row(); true when it can be replayed.
  bool StartRow(int32_t q) {
    q_ = q;
    row_[0] = 0;
    row_[q] = 0;
    using std::isfinite;
    for (int32_t c = 1; c <= n_; ++c) {
      if (!isfinite(row_[c]) || row_[c] < 0) return false;
    }
    nextNonZero_[n_ + 1] = n_ + 1;
    for (int32_t c = n_; c >= 1; --c) nextNonZero_[c] = row_[c] != 0 ? c : nextNonZero_[c + 1];
    for (BinadeTable& table : tables_) table.exponent = INT_MIN;
    lastTable_ = nullptr;
    buildsThisRow_ = 0;
    return true;
  }

  // Adds columns a .. b of the current row to s, in order, as the literal loop does.
  void Advance(double& s, int32_t a, int32_t b) {
    while (a <= b) {
      if (!(s >= DBL_MIN)) {  // +0, -0, subnormal, negative or not a number
        if (s == 0 && !std::signbit(s)) {
          a = nextNonZero_[a];
          if (a > b) return;
        }
        LiteralStep(s, a++);
        continue;
      }
      if (s > DBL_MAX) return;  // +infinity plus finite terms >= 0
      const uint64_t bits = Bits(s);
      const int exponent = static_cast<int>(bits >> 52) - 1023;
      const int64_t S = static_cast<int64_t>(bits & (kLowestS - 1)) | kLowestS;
      const int lane = static_cast<int>(S & 1);
      const BinadeTable* table = TableFor(exponent);
      if (table == nullptr) {
        LiteralStep(s, a++);
        continue;
      }
      const Units headroom = kBinadeEnd - S;
      const Units whole = table->Stretch(a, b, lane);
      if (whole < headroom) {
        s = FromUnits(S + static_cast<int64_t>(whole), exponent);
        ++counters.replayedStretches;
        return;
      }
      // The first column c whose step would reach the binade's end.
      int32_t low = a, high = b;
      while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (table->Stretch(a, middle, lane) >= headroom) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      const int32_t c = low;
      s = FromUnits(S + static_cast<int64_t>(table->Stretch(a, c - 1, lane)), exponent);
      ++counters.crossings;
      LiteralStep(s, c);
      a = c + 1;
    }
  }

 private:
  void LiteralStep(double& s, int32_t c) {
    if (c == q_) return;  // the literal loop skips r = q
    s = static_cast<double>(row_[c] + s);
    ++counters.literalSteps;
  }

  static double FromUnits(int64_t S, int exponent) {
    return std::bit_cast<double>((static_cast<uint64_t>(exponent + 1023) << 52) |
                                 static_cast<uint64_t>(S - kLowestS));
  }

  const BinadeTable* TableFor(int exponent) {
    if (lastTable_ != nullptr && lastTable_->exponent == exponent) return lastTable_;
    ++clock_;
    BinadeTable* free = nullptr;    // a table not valid for this row
    BinadeTable* oldest = nullptr;  // the least recently used valid one
    for (BinadeTable& table : tables_) {
      if (table.exponent == exponent) {
        table.lastUse = clock_;
        return lastTable_ = &table;
      }
      if (table.exponent == INT_MIN) {
        free = &table;
      } else if (oldest == nullptr || table.lastUse < oldest->lastUse) {
        oldest = &table;
      }
    }
    if (buildsThisRow_ >= kTableBuildsPerRow) return nullptr;
    ++buildsThisRow_;
    BinadeTable* table = free;
    if (table == nullptr) table = tables_.size() < kTablesKept ? &tables_.emplace_back() : oldest;
    Build(*table, exponent);
    table->lastUse = clock_;
    return lastTable_ = table;
  }

  void Build(BinadeTable& table, int exponent) {
    ++counters.tablesBuilt;
    const std::size_t size = static_cast<std::size_t>(n_) + 2;
    table.exponent = exponent;
    table.rest[0].resize(size);
    table.rest[1].resize(size);
    table.lastMerge.resize(size);
    table.flips.resize(size);
    table.mergedLane.resize(size);
    increments_[0].resize(size);
    increments_[1].resize(size);
    const double base[2] = {std::ldexp(1.0, exponent),
                            std::ldexp(1.0, exponent) + std::ldexp(1.0, exponent - 52)};
    const Extended largest = base[0] - std::ldexp(1.0, exponent - 52);  // 2^e - u, exact
    table.lastMerge[1] = 0;
    table.flips[1] = 0;
    for (int32_t c = 1; c <= n_; ++c) {
      const Extended t = row_[c];
      int64_t k[2];
      for (int lane = 0; lane < 2; ++lane) {
        k[lane] = t > largest ? kTooLarge
                              : static_cast<int64_t>(Bits(static_cast<double>(t + base[lane])) -
                                                     Bits(base[lane]));
        increments_[lane][c] = k[lane];
      }
      const bool merge = ((k[0] ^ k[1]) & 1) != 0;
      counters.tieColumns += merge;
      table.mergedLane[c] = static_cast<uint8_t>(k[0] & 1);
      table.lastMerge[c + 1] = merge ? c : table.lastMerge[c];
      table.flips[c + 1] = static_cast<uint8_t>(table.flips[c] ^ (merge ? 0 : (k[0] & 1)));
    }
    table.rest[0][n_ + 1] = table.rest[1][n_ + 1] = 0;
    for (int32_t c = n_; c >= 1; --c) {
      for (int lane = 0; lane < 2; ++lane) {
        const int64_t k = increments_[lane][c];
        table.rest[lane][c] = k + table.rest[(lane + k) & 1][c + 1];
      }
    }
  }

  int32_t n_;
  int32_t q_ = 0;
  std::vector<Extended> row_;
  std::vector<int32_t> nextNonZero_;
  std::vector<BinadeTable> tables_;
  std::vector<int64_t> increments_[2];
  const BinadeTable* lastTable_ = nullptr;
  uint64_t clock_ = 0;
  int buildsThisRow_ = 0;
};

}  // namespace

void LiteralSumsWithout(int32_t n, const TermRowSource& rows, int32_t p0, int32_t p1,
                        double* sums) {
  std::vector<Extended> row(static_cast<std::size_t>(n) + 1);
  for (int32_t p = p0; p < p1; ++p) sums[p - p0] = 0;
  for (int32_t q = 1; q <= n; ++q) {
    rows(q, row.data());
    for (int32_t p = p0; p < p1; ++p) {
      if (p == q) continue;
      double sum = sums[p - p0];
      for (int32_t r = 1; r <= n; ++r) {
        if (r == p || r == q) continue;
        sum = static_cast<double>(row[r] + sum);
      }
      sums[p - p0] = sum;
    }
  }
}

void ReplaySumsWithout(int32_t n, const TermRowSource& rows, int32_t p0, int32_t p1,
                       double* sums) {
  counters = ReplayCounters{};
  if (p1 <= p0) return;
  // The sums live in this block's own buffer while they run, so that blocks
  // on other threads never write to the same cache lines.
  std::vector<double> state(static_cast<std::size_t>(p1 - p0), 0.0);
  RowReplayer replayer(n);
  for (int32_t q = 1; q <= n; ++q) {
    if (p1 - p0 == 1 && p0 == q) continue;  // the only sum skips this row
    rows(q, replayer.Row());
    if (!replayer.StartRow(q)) {
      ++counters.literalRows;
      const Extended* row = replayer.Row();
      for (int32_t p = p0; p < p1; ++p) {
        if (p == q) continue;
        double sum = state[p - p0];
        for (int32_t r = 1; r <= n; ++r) {
          if (r == p || r == q) continue;
          sum = static_cast<double>(row[r] + sum);
        }
        state[p - p0] = sum;
      }
      continue;
    }
    for (int32_t p = p0; p < p1; ++p) {
      if (p == q) continue;
      double& sum = state[p - p0];
      replayer.Advance(sum, 1, p - 1);
      replayer.Advance(sum, p + 1, n);
    }
  }
  std::memcpy(sums, state.data(), state.size() * sizeof(double));
}

ReplayCounters LastReplayCounters() { return counters; }

}  // namespace vantrel
