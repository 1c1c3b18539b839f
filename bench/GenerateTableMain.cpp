// vantrel-gentable SHAPE [SEED], or
// vantrel-gentable POPULATIONS ALLELES N MIN_SIZE MAX_SIZE [SEED]:
// writes a generated table of the named shape (S, M, L, XL) or of the given
// sizes, in the input file format, to standard output.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "TableGenerator.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 6 && argc != 7) {
    std::cerr << "Usage: vantrel-gentable SHAPE [SEED]   (SHAPE: S, M, L or XL)\n"
                 "       vantrel-gentable POPULATIONS ALLELES N MIN_SIZE MAX_SIZE [SEED]\n";
    return 1;
  }
  try {
    vantrel::bench::TableShape shape;
    int seedArgument = 2;
    if (argc >= 6) {
      auto number = [&](int i) { return static_cast<int32_t>(std::atoi(argv[i])); };
      shape = {number(1), number(2), number(3), number(4), number(5)};
      seedArgument = 6;
    } else {
      shape = vantrel::bench::ShapeByName(argv[1]);
    }
    const uint64_t seed = argc > seedArgument ? std::strtoull(argv[seedArgument], nullptr, 10) : 1;
    std::cout << vantrel::bench::TableText(vantrel::bench::GenerateTable(shape, seed));
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-gentable: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
