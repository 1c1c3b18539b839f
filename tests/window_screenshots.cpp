// Pictures of both windows for docs/window.md: the main window after an
// analysis of the example table named on the command line, and the results
// window it opened, each grabbed as the toolkit paints it. Usage:
// window_screenshots INPUT OUTPUT MAIN.png RESULTS.png (scripts/window-screenshots.sh
// runs it under Xvfb).
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <iostream>

#include "app/OpenedFiles.h"
#include "app/ResultsWindow.h"
#include "app/UFPrincipale.h"

namespace {

// A box would wait for a click that never comes: its text goes to standard error.
class ShownWindow : public TFPrincipale {
 protected:
  void ExecMessageBox(QMessageBox& box) override { std::cerr << box.text().toStdString() << '\n'; }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() != 5) {
    std::cerr << "Usage: window_screenshots INPUT OUTPUT MAIN.png RESULTS.png\n";
    return 1;
  }
  ShownWindow window;
  window.show();
  vantrel::OpenFiles(window, arguments.mid(1, 2));
  int status = 1;
  QTimer::singleShot(500, [&] {
    window.BitBtnAnalyse->click();
    ResultsWindow& results = window.Results();
    results.move(window.frameGeometry().topRight());
    QTimer::singleShot(1000, [&] {
      const bool saved = window.grab().save(arguments[3]) && results.grab().save(arguments[4]);
      results.Tabs->setCurrentIndex(2);  // the figures
      QTimer::singleShot(500, [&, saved] {
        QString figures = arguments[4];
        figures.replace(".png", "-figures.png");
        status = saved && results.grab().save(figures) ? 0 : 1;
        QApplication::quit();
      });
    });
  });
  application.exec();
  return status;
}
