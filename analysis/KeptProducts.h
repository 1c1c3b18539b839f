// Rarefaction products kept from one run for the next, for runs on tables
// with the same sample sizes (the bootstrap's replicates): the sizes never
// change from one replicate to the next, so the same (size, genes taken)
// products recur. Each product is kept under its kind, its sample size and
// the whole number of genes taken, exactly as the stage computed it, so a
// run that takes it gives the same values bit for bit. Not shared between
// threads: one run at a time uses one.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vantrel {

class KeptProducts {
 public:
  // The three rarefactions of a run: a population's sample, the pool
  // without a population, the pooled sample.
  enum Kind { kPopulation, kPoolWithout, kPooled };

  // Products of one kind and sample size, by genes taken.
  class Row {
   public:
    // The product kept for `taken` genes, or NaN when none is.
    double Find(double taken) const {
      return taken >= 0 && taken < static_cast<double>(products_.size()) ? products_[static_cast<std::size_t>(taken)]
                                                                         : kNone;
    }
    // Keeps a finite product for a whole number of genes taken, while the
    // budget of its KeptProducts allows.
    void Keep(double taken, double product);

   private:
    friend class KeptProducts;
    static constexpr double kNone = __builtin_nan("");
    explicit Row(int64_t& budget) : budget_(&budget) {}
    std::vector<double> products_;
    int64_t* budget_;
  };

  // Keeps at most `budget` products in all.
  explicit KeptProducts(int64_t budget = int64_t{1} << 24) : budget_(budget) {}
  KeptProducts(const KeptProducts&) = delete;
  KeptProducts& operator=(const KeptProducts&) = delete;

  // The row of one kind and size for products of n factors; every run that
  // uses this KeptProducts must rarefy to the same n.
  Row& RowOf(Kind kind, double size);

 private:
  int64_t budget_;
  std::array<std::unordered_map<double, Row>, 3> rows_;
};

}  // namespace vantrel
