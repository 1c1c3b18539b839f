// The array types of the analysis. Every array owns its elements and starts
// zero-filled. Vectors over alleles or populations have one element more than
// needed (index 0 is never used); matrices are flat, row-major and indexed
// [allele][population] from 1, with row 0 and column 0 never used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

template <typename T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(std::size_t rows, std::size_t cols) : rows_(rows), cols_(cols), data_(rows * cols) {}

  T* operator[](std::size_t row) { return data_.data() + row * cols_; }
  const T* operator[](std::size_t row) const { return data_.data() + row * cols_; }

  std::size_t Rows() const { return rows_; }
  std::size_t Cols() const { return cols_; }
  bool operator==(const Matrix&) const = default;

 private:
  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  std::vector<T> data_;
};

using Rtens1 = std::vector<double>;   // over alleles
using Itens1 = std::vector<int32_t>;  // over alleles
using Rtens3 = std::vector<double>;   // over populations
using Rtens4 = Matrix<double>;        // [allele][population]
using Rtens5 = Matrix<double>;        // [population][population]
using Itens4 = Matrix<int32_t>;       // [allele][population]

}  // namespace vantrel
