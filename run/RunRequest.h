// A run request: what a front end asks of one run. Which file to read and
// how, the outputs wanted, in the order they are written (the report
// first, when there is one), and how many worker threads to use. Each
// output says what it needs computed (analysis/Output.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/Output.h"
#include "input/ReadOptions.h"

namespace vantrel {

struct RunRequest {
  std::string inputPath;
  ReadOptions readOptions;
  std::vector<std::shared_ptr<const Output>> outputs;
  int workerThreads = 0;  // 0: one per core
  // The front end's arguments as it was given them (a command line without
  // the program's name), which the outputs record.
  std::vector<std::string> arguments;
};

}  // namespace vantrel
