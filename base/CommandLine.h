// A program's arguments in UTF-8 and its standard streams in binary mode, as
// every front end starts. On POSIX systems both are so already: the
// arguments are the bytes given. On Windows the arguments are taken from the
// UTF-16 command line (the narrow argv keeps only the characters of the ANSI
// code page), the standard streams are switched to binary mode (the C
// runtime would turn every line feed into CR LF and stop reading at a
// Ctrl-Z), and the console shows UTF-8.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

class CommandLine {
 public:
  CommandLine(int argc, char** argv);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int Count() const { return static_cast<int>(words_.size()); }
  // The arguments as argv, program name first, ending with a null pointer;
  // getopt may reorder them.
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace vantrel
