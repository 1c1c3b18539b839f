// Tests of the files named on the window program's command line (run
// offscreen): they set the window's files exactly as a drop of them does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/OpenedFiles.h"
#include "app/UFPrincipale.h"

class TestOpenedFiles : public QObject {
  Q_OBJECT

 private slots:
  // Names in the folder: "dir" is a folder, the others files that exist or
  // not; "/"-less names are given relative to the folder as current folder.
  void openFiles_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("none") << QStringList{} << "" << "";
    QTest::newRow("one") << QStringList{"counts.vantrel"} << "counts.vantrel" << "";
    QTest::newRow("two") << QStringList{"counts.vantrel", "report.txt"} << "counts.vantrel"
                         << "report.txt";
    QTest::newRow("a new output") << QStringList{"counts.vantrel", "new.txt"} << "counts.vantrel"
                                  << "new.txt";
    QTest::newRow("a folder") << QStringList{"dir"} << "" << "";
    QTest::newRow("three") << QStringList{"counts.vantrel", "report.txt", "new.txt"} << "" << "";
  }

  void openFiles() {
    QFETCH(QStringList, given);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("dir"));
    for (const char* name : {"counts.vantrel", "report.txt"}) {
      QFile file(folder.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    TFPrincipale window;
    vantrel::OpenFiles(window, given);
    QDir::setCurrent(previous);
    const auto path = [&folder](const QString& name) {
      return name.isEmpty() ? std::string() : QDir::cleanPath(folder.filePath(name)).toStdString();
    };
    QCOMPARE(window.InputFileName(), path(input));
    QCOMPARE(window.OutputFileName(), path(output));
  }
};

QTEST_MAIN(TestOpenedFiles)
#include "test_opened_files.moc"
