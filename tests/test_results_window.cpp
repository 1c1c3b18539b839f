// Tests of the results window, run offscreen and driven through its widgets:
// after an analysis in the main window its tables hold every value of the
// batch tool's JSON table of the same input, with the names; every save
// writes the batch tool's bytes; the rarefaction size used and the run's
// warnings are shown; a bootstrap run from it advances its progress bar,
// gives the batch tool's intervals for the same seed, and when cancelled
// leaves every file as it was.
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "WindowTestSupport.h"
#include "app/OpenedFiles.h"
#include "app/ResultsWindow.h"
#include "app/UFPrincipale.h"

namespace {

// Four named populations; n is the smallest sample, 4 genes.
constexpr const char* kNamedCsv =
    "population,A,B,C,D\nnorth,2,1,1,0\nsouth,0,3,1,2\neast,1,1,0,4\nwest,3,0,2,2\n";

// A table large enough for a bootstrap that lasts: 30 populations of 40
// alleles, counts from a fixed sequence.
QByteArray LargeCsv() {
  QByteArray text = "population";
  for (int a = 1; a <= 40; ++a) text += ",a" + QByteArray::number(a);
  text += '\n';
  unsigned state = 12345;
  for (int p = 1; p <= 30; ++p) {
    text += "pop" + QByteArray::number(p);
    for (int a = 1; a <= 40; ++a) {
      state = state * 1103515245u + 12345u;
      text += ',' + QByteArray::number((state >> 16) % 9);
    }
    text += '\n';
  }
  return text;
}

// The main window with its boxes recorded and closed at once.
class QuietWindow : public TFPrincipale {
 public:
  QStringList boxes;

 protected:
  void ExecMessageBox(QMessageBox& box) override { boxes.append(box.text()); }
};

// Runs vantrel-batch with these arguments; its standard error.
QString Batch(const QStringList& arguments) {
  QProcess batch;
  batch.setStandardOutputFile(QProcess::nullDevice());
  batch.start(VANTREL_BATCH, arguments);
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0) {
    QTest::qFail(qPrintable("vantrel-batch " + arguments.join(' ') + ": " + batch.readAllStandardError()),
                 __FILE__, __LINE__);
  }
  return QString::fromUtf8(batch.readAllStandardError());
}

QJsonObject Json(const QString& path) { return QJsonDocument::fromJson(ReadFile(path)).object(); }

// Presses a save button and names the file in its real dialog.
void SaveAs(QPushButton& button, const QString& path) {
  AnswerNextModal<QFileDialog>([path](QFileDialog& dialog) {
    dialog.selectFile(path);
    static_cast<QDialog&>(dialog).accept();
  });
  button.click();
}

// The cell of a table under a column name, in a row.
const QTableWidgetItem* CellAt(const QTableWidget& table, int row, const QString& column) {
  for (int c = 0; c < table.columnCount(); ++c) {
    if (table.horizontalHeaderItem(c)->text() == column) return table.item(row, c);
  }
  return nullptr;
}

// Every row of a JSON table equals the widget's row: the same columns in
// the same order, numbers equal to the last bit, missing values empty.
void CompareRows(const QTableWidget& table, const QJsonArray& rows) {
  QCOMPARE(table.rowCount(), rows.size());
  for (int r = 0; r < rows.size(); ++r) {
    const QJsonObject row = rows[r].toObject();
    QCOMPARE(table.columnCount(), row.size());
    for (auto field = row.begin(); field != row.end(); ++field) {
      const QTableWidgetItem* cell = CellAt(table, r, field.key());
      QVERIFY2(cell, qPrintable(field.key()));
      const QJsonValue value = field.value();
      if (value.isDouble()) {
        // Equal to the last bit (QCOMPARE of doubles allows a little).
        const double shown = cell->data(Qt::UserRole).toDouble();
        QVERIFY2(shown == value.toDouble(), qPrintable(field.key() + ": " + cell->text()));
      } else if (value.isNull()) {
        QVERIFY2(cell->text().isEmpty() && !cell->toolTip().isEmpty(), qPrintable(field.key()));
      } else if (value.isBool()) {
        QCOMPARE(cell->text(), QString(value.toBool() ? "true" : "false"));
      } else {
        QCOMPARE(cell->text(), value.toString());
      }
    }
  }
}

QStringList WarningLines(const QPlainTextEdit& messages) {
  return messages.toPlainText().split('\n').filter(QRegularExpression("^warning: "));
}

}  // namespace

class TestResultsWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    input_ = folder_.filePath("named.csv");
    output_ = folder_.filePath("report.txt");
    WriteFile(input_, kNamedCsv);
    QFile::remove(output_);
    window_ = std::make_unique<QuietWindow>();
    window_->show();
    // Named as on the command line of the window program.
    vantrel::OpenFiles(*window_, {input_, output_});
    QCOMPARE(window_->InputFileName(), input_.toStdString());
    QCOMPARE(window_->OutputFileName(), output_.toStdString());
  }
  void cleanup() { window_.reset(); }

  // A completed analysis opens the results window, whose tables hold the
  // names and every value of the batch tool's JSON table.
  void tablesEqualTheJsonTable() {
    window_->BitBtnAnalyse->click();
    ResultsWindow& results = window_->Results();
    QVERIFY(results.isVisible());
    QVERIFY(window_->boxes.isEmpty());
    const QString json = folder_.filePath("batch.json");
    Batch({"--table", json, input_, folder_.filePath("batch-report.txt")});
    QCOMPARE(ReadFile(output_), ReadFile(folder_.filePath("batch-report.txt")));
    const QJsonObject table = Json(json);
    CompareRows(*results.Populations, table["populations"].toArray());
    CompareRows(*results.Totals, table["totals"].toArray());
    QCOMPARE(CellAt(*results.Populations, 0, "population")->text(), QString("north"));

    // Sorted by a column, the rows follow its values; a copy pastes as tab-separated rows.
    results.Populations->sortItems(3, Qt::DescendingOrder);
    for (int r = 1; r < results.Populations->rowCount(); ++r) {
      QVERIFY(results.Populations->item(r - 1, 3)->data(Qt::UserRole).toDouble() >=
              results.Populations->item(r, 3)->data(Qt::UserRole).toDouble());
    }
    results.Tabs->setCurrentWidget(results.Populations);
    results.CopyTable->click();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0].split('\t').size(), results.Populations->columnCount());
    QCOMPARE(lines[1].split('\t')[3], results.Populations->item(0, 3)->text());

    for (const QLabel* figure : results.Figures) QVERIFY(!figure->pixmap().isNull());
  }

  // The rarefaction size shown is the one the run used, with why; a size
  // set for the next run is used and its warnings are shown as the batch
  // tool gives them.
  void rarefactionSizeAndWarnings() {
    window_->BitBtnAnalyse->click();
    ResultsWindow& results = window_->Results();
    QVERIFY(results.Summary->text().contains("n = 4, chosen by the reader: "));
    QVERIFY(results.Summary->text().contains("the smallest population sample size"));
    QVERIFY(WarningLines(*results.Messages).isEmpty());

    results.RarefactionSize->setValue(5);
    results.RunButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!results.Running(), 60000);
    QVERIFY(results.Summary->text().contains("n = 5, as set for this run."));
    const QString json = folder_.filePath("batch.json");
    // The batch tool with the curve too, which the window computes for its figures.
    const QString stderrText = Batch({"--n", "5", "--table", json, "--curve", folder_.filePath("curve.json"), input_,
                                      folder_.filePath("batch-report.txt")});
    QCOMPARE(Json(json)["rarefaction_size"].toInt(), 5);
    QStringList expected = stderrText.split('\n').filter(QRegularExpression("^vantrel-batch: warning: "));
    expected.replaceInStrings(QRegularExpression("^vantrel-batch: "), "");
    QCOMPARE(expected.size(), 2);
    QCOMPARE(WarningLines(*results.Messages), expected);
    CompareRows(*results.Populations, Json(json)["populations"].toArray());
    // The run appended its report after the main window's, as the batch tool writes it.
    QVERIFY(ReadFile(output_).endsWith(ReadFile(folder_.filePath("batch-report.txt"))));
  }

  // Each save writes exactly the files of the batch tool's option given the
  // same names, beside-files and provenance included.
  void savesAreTheBatchToolsFiles_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");  // of vantrel-batch, FILE standing for the name
    for (const char* format : {"json", "tsv", "csv"}) {
      QTest::newRow(qPrintable(QString("table ") + format))
          << "SaveTable" << QString("t.") + format << QStringList{"--table", "FILE"};
      QTest::newRow(qPrintable(QString("curve ") + format))
          << "SaveCurve" << QString("c.") + format << QStringList{"--curve", "FILE"};
    }
    for (const char* kind : {"Curves", "Contributions", "Diversity"}) {
      for (const char* format : {"svg", "pdf", "png"}) {
        QTest::newRow(qPrintable(QString(kind) + " " + format))
            << QString("Save") + kind << QString("f.") + format
            << QStringList{"--plot", "FILE", "--plot-kind", QString(kind).toLower()};
      }
    }
  }
  void savesAreTheBatchToolsFiles() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    window_->BitBtnAnalyse->click();
    ResultsWindow& results = window_->Results();
    auto* save = results.findChild<QPushButton*>(button);
    QVERIFY(save);
    QDir saved(folder_.filePath("saved"));
    QVERIFY(saved.removeRecursively() && saved.mkpath("."));
    SaveAs(*save, saved.filePath(name));
    const QStringList written = saved.entryList(QDir::Files, QDir::Name);
    QVERIFY(!written.isEmpty());
    std::vector<QByteArray> windowBytes;
    for (const QString& file : written) windowBytes.push_back(ReadFile(saved.filePath(file)));

    QVERIFY(saved.removeRecursively() && saved.mkpath("."));
    options.replaceInStrings("FILE", saved.filePath(name));
    Batch(options + QStringList{input_, output_});
    QCOMPARE(saved.entryList(QDir::Files, QDir::Name), written);
    for (std::size_t i = 0; i < windowBytes.size(); ++i) {
      const QString& file = written[qsizetype(i)];
      QByteArray mine = windowBytes[i], batch = ReadFile(saved.filePath(file));
      // A PDF holds the second it was written, as every PDF of the batch tool does.
      static const QRegularExpression kWritten(R"(/CreationDate \(D:[0-9]+Z\))");
      if (file.endsWith(".pdf")) {
        QVERIFY(QString::fromLatin1(mine).contains(kWritten));
        mine = QString::fromLatin1(mine).replace(kWritten, "").toLatin1();
        batch = QString::fromLatin1(batch).replace(kWritten, "").toLatin1();
      }
      QVERIFY2(mine == batch, qPrintable(file));
    }
  }

  // A bootstrap run from the window: the progress bar advances while it
  // runs, and its intervals (and the jackknife) are the batch tool's for
  // the same seed and level.
  void bootstrapEqualsTheBatchTool() {
    WriteFile(input_, LargeCsv());
    window_->BitBtnAnalyse->click();
    ResultsWindow& results = window_->Results();
    std::vector<int> seen;
    connect(results.Progress, &QProgressBar::valueChanged, [&seen](int value) { seen.push_back(value); });
    results.Jackknife->setChecked(true);
    results.Bootstrap->setChecked(true);
    results.Replicates->setValue(800);
    results.Seed->setText("7");
    results.Level->setValue(0.9);
    results.Interval->setCurrentText("basic");
    results.RunButton->click();
    QVERIFY(results.Running());
    QVERIFY(!results.RunButton->isEnabled() && !results.SaveTable->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!results.Running(), 120000);
    QCOMPARE(results.Progress->maximum(), 800);
    QCOMPARE(results.Progress->value(), 800);
    QVERIFY(std::any_of(seen.begin(), seen.end(), [](int value) { return value > 0 && value < 800; }));

    const QString json = folder_.filePath("bootstrap.json");
    SaveAs(*results.SaveTable, json);
    const QByteArray saved = ReadFile(json);
    QVERIFY(QFile::remove(json));
    Batch({"--table", json, "--jackknife", "--bootstrap", "800", "--seed", "7", "--level", "0.9", "--interval", "basic",
           input_, output_});
    QCOMPARE(saved, ReadFile(json));
    CompareRows(*results.Totals, Json(json)["totals"].toArray());
    CompareRows(*results.Populations, Json(json)["populations"].toArray());
  }

  // Cancel stops a bootstrap before anything is written: the report file and
  // a saved table stay as they were, and the last results stay shown.
  void cancelLeavesEveryFile() {
    WriteFile(input_, LargeCsv());
    window_->BitBtnAnalyse->click();
    ResultsWindow& results = window_->Results();
    SaveAs(*results.SaveTable, folder_.filePath("saved.tsv"));
    const QByteArray report = ReadFile(output_), saved = ReadFile(folder_.filePath("saved.tsv"));
    QVERIFY(!report.isEmpty() && !saved.isEmpty());
    const QString firstHk = CellAt(*results.Populations, 0, "Hk")->text();

    results.Bootstrap->setChecked(true);
    results.Replicates->setValue(1000000);
    results.RunButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(results.Progress->value() > 0, 60000);
    QVERIFY(results.Running());
    results.CancelButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!results.Running(), 60000);
    QVERIFY(results.Progress->value() < 1000000);
    QCOMPARE(ReadFile(output_), report);
    QCOMPARE(ReadFile(folder_.filePath("saved.tsv")), saved);
    QVERIFY(results.Messages->toPlainText().contains("Interrupted: nothing was written"));
    QCOMPARE(CellAt(*results.Populations, 0, "Hk")->text(), firstHk);
    QVERIFY(results.SaveTable->isEnabled() && results.RunButton->isEnabled());
  }

 private:
  QTemporaryDir folder_;
  QString input_, output_;
  std::unique_ptr<QuietWindow> window_;
};

QTEST_MAIN(TestResultsWindow)
#include "test_results_window.moc"
