// Realistic haplotype tables for timing the analysis: allele frequencies
// follow a skewed (Zipf-like) law shared by all populations, each population
// keeps only part of the alleles and perturbs their weights, and sample sizes
// vary between populations, so that most counts are zero and a few alleles
// dominate. The tables are whole-number counts drawn with a fixed seed: the
// same shape and seed always give the same table. Not a population-genetics
// simulator: only the statistical texture of real survey tables matters here.
#pragma once

#include <cstdint>
#include <string>

#include "base/Table.h"

namespace vantrel::bench {

struct TableShape {
  int32_t populations;
  int32_t alleles;
  int32_t rarefactionSize;
  int32_t minSampleSize;
  int32_t maxSampleSize;
};

// The shapes that the benchmarks and docs/performance.md use.
TableShape ShapeByName(const std::string& name);  // "S", "M", "L", "XL"

// A generated table, as a read of its input file gives it.
InputTable GenerateTable(const TableShape& shape, uint64_t seed);

// The same table in the input file format.
std::string TableText(const InputTable& table);

}  // namespace vantrel::bench
