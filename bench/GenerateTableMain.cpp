// vantrel-gentable SHAPE [SEED]: writes a generated table of the named shape
// (S, M, L, XL) in the input file format to standard output.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "bench/TableGenerator.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "Usage: vantrel-gentable SHAPE [SEED]   (SHAPE: S, M, L or XL)\n";
    return 1;
  }
  try {
    const auto shape = vantrel::bench::ShapeByName(argv[1]);
    const uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::cout << vantrel::bench::TableText(vantrel::bench::GenerateTable(shape, seed));
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-gentable: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
