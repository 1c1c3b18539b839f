// The array types of the analysis. Every array owns its elements and starts
// zero-filled. Vectors over alleles or populations have one element more than
// needed (index 0 is never used); matrices are flat, row-major and indexed
// [allele][population] from 1, with row 0 and column 0 never used.
// Matrices of several MiB ask the kernel for huge pages, which spares most
// of the page faults of their first filling (Linux; elsewhere they are
// allocated plainly).
#pragma once

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace vantrel {

template <typename T>
struct MatrixAllocator {
  using value_type = T;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  MatrixAllocator() = default;
  template <typename U>
  MatrixAllocator(const MatrixAllocator<U>&) {}

  T* allocate(std::size_t count) {
#ifdef _WIN32
    // Large pages there need a privilege that a user rarely holds.
    return std::allocator<T>().allocate(count);
#else
    const std::size_t bytes = count * sizeof(T);
    if (bytes < 2 * kHugePage) return std::allocator<T>().allocate(count);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory == nullptr) throw std::bad_alloc();
    madvise(memory, rounded, MADV_HUGEPAGE);  // a hint only: without it, small pages
    return static_cast<T*>(memory);
#endif
  }
  void deallocate(T* memory, std::size_t count) {
#ifdef _WIN32
    std::allocator<T>().deallocate(memory, count);
#else
    if (count * sizeof(T) < 2 * kHugePage) {
      std::allocator<T>().deallocate(memory, count);
    } else {
      std::free(memory);
    }
#endif
  }
  template <typename U>
  bool operator==(const MatrixAllocator<U>&) const {
    return true;
  }
};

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
  std::vector<T, MatrixAllocator<T>> data_;
};

using Rtens1 = std::vector<double>;   // over alleles
using Itens1 = std::vector<int32_t>;  // over alleles
using Rtens3 = std::vector<double>;   // over populations
using Rtens4 = Matrix<double>;        // [allele][population]
using Rtens5 = Matrix<double>;        // [population][population]
using Itens4 = Matrix<int32_t>;       // [allele][population]

}  // namespace vantrel
