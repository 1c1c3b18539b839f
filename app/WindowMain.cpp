// vantrel: the desktop program. Answers --help and --version without a
// display; otherwise starts the application, shows the main window
// FPrincipale with the files named on the command line, and runs the event
// loop until the window is closed or the run command asks the program to end.
#include <QApplication>
#include <cstring>
#include <iostream>

#include "app/OpenedFiles.h"
#include "app/UFPrincipale.h"
#include "base/Version.h"

namespace {

// The text of --help, also the source of the manual page vantrel(1).
constexpr const char* kHelp =
    "Usage: vantrel [OPTIONS] [INPUT [OUTPUT]]\n"
    "Opens the window of Vantrel, which appends the analysis of diversity of a\n"
    "table of allele (haplotype) counts to a report file. INPUT and OUTPUT, when\n"
    "given, are taken as if dropped on the window: INPUT becomes the input file\n"
    "and OUTPUT the output file; \"Analysis of data\" then runs the analysis. A\n"
    "folder or more than two files are refused and change nothing. The same\n"
    "analysis runs without a window in vantrel-batch.\n"
    "\n"
    "Options:\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "  -platform NAME  any option of Qt's applications, such as the display\n"
    "                  platform (offscreen, xcb, wayland)\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kHelp;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "vantrel " << vantrel::kVersion << '\n';
      return 0;
    }
  }
  QApplication application(argc, argv);
  TFPrincipale FPrincipale;
  FPrincipale.show();
  vantrel::OpenFiles(FPrincipale, application.arguments().mid(1));
  return application.exec();
}
