// vantrel: the desktop program. Starts the application, shows the main window
// FPrincipale and runs the event loop until the window is closed or the run
// command asks the program to end.
#include <QApplication>

#include "app/UFPrincipale.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TFPrincipale FPrincipale;
  FPrincipale.show();
  return application.exec();
}
