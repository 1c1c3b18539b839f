// The rows of kept rarefaction products, grown as whole numbers of genes
// taken come, within one budget.
#include "analysis/KeptProducts.h"

#include <cmath>

namespace vantrel {

void KeptProducts::Row::Keep(double taken, double product) {
  if (!std::isfinite(product) || !(taken >= 0) || taken != std::floor(taken)) return;
  const int64_t place = static_cast<int64_t>(std::min(taken, 0x1p62));
  const int64_t size = static_cast<int64_t>(products_.size());
  if (place >= size) {
    // Grown by half again at least, so that a row is not copied for each
    // new largest value.
    const int64_t wanted = std::max(place + 1, size + size / 2);
    if (wanted - size > *budget_) return;
    *budget_ -= wanted - size;
    products_.resize(static_cast<std::size_t>(wanted), kNone);
  }
  products_[static_cast<std::size_t>(place)] = product;
}

KeptProducts::Row& KeptProducts::RowOf(Kind kind, double size) {
  return rows_[kind].try_emplace(size, Row(budget_)).first->second;
}

}  // namespace vantrel
