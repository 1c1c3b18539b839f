// The command line in UTF-8 and the standard streams in binary mode.
#include "base/CommandLine.h"

#ifdef _WIN32
#include "base/WindowsApi.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#endif

namespace vantrel {

CommandLine::CommandLine(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) words_.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
  } else {
    words_.assign(argv, argv + argc);
  }
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
#else
  words_.assign(argv, argv + argc);
#endif
  // Pointers are taken only once words_ is complete: growing the vector moves its strings, and a
  // short string may hold its characters inside itself, so an earlier pointer would dangle.
  for (std::string& word : words_) pointers_.push_back(word.data());
  // The closing null is not in words_, so Count() excludes it: two arguments give three pointers.
  pointers_.push_back(nullptr);
}

}  // namespace vantrel
