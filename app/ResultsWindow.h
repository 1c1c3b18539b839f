// The results window: a top-level window of its own beside the main window,
// opened after each completed analysis. It shows the run's tables (the
// totals and one row per population, sortable, copied as tab-separated
// text), the three figures as the figures layer draws them, the rarefaction
// size used and why, and the notices and warnings of the read and the run;
// it saves the table files, the curve and each figure through the same
// outputs as vantrel-batch; and it runs the analysis again with options
// (rarefaction size, orientation, jackknife, bootstrap) on a thread of its
// own, with a progress bar and Cancel. Save dialogs and boxes are shown
// through ExecFileDialog and ExecMessageBox, which tests override.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/BackgroundRun.h"
#include "app/RunRecord.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimer;

class ResultsWindow : public QWidget {
  Q_OBJECT

 public:
  ResultsWindow();
  ~ResultsWindow() override;

  // Shows a run: its results when it completed, its messages in any case;
  // the next run starts from its settings.
  void ShowRecord(const vantrel::RunRecord& record);
  // The files of the next run, as the main window names them.
  void SetFiles(const std::string& inputPath, const std::string& outputPath);
  bool Running() const { return run_ != nullptr; }

  QLabel* Summary;
  QTabWidget* Tabs;
  QTableWidget* Populations;
  QTableWidget* Totals;
  std::array<QLabel*, 3> Figures{};
  std::array<QPushButton*, 3> SaveFigure{};
  QPlainTextEdit* Messages;
  QPushButton* CopyTable;
  QPushButton* SaveTable;
  QPushButton* SaveCurve;
  QSpinBox* RarefactionSize;
  QComboBox* Orientation;
  QCheckBox* Jackknife;
  QGroupBox* Bootstrap;
  QSpinBox* Replicates;
  QLineEdit* Seed;
  QDoubleSpinBox* Level;
  QComboBox* Interval;
  QPushButton* RunButton;
  QPushButton* CancelButton;
  QProgressBar* Progress;

 protected:
  // Shows a save dialog modally: the path confirmed, or nothing on cancel.
  virtual std::optional<QString> ExecFileDialog(QFileDialog& dialog);
  // Shows a message box modally until the user closes it.
  virtual void ExecMessageBox(QMessageBox& box);

 private:
  void StartRun();
  void FollowRun();
  void ShowResults(const vantrel::RunProducts& products);
  void ShowMessages(const vantrel::RunRecord& record, const std::vector<std::string>& failures);
  void ShowOptions(const vantrel::RunSettings& settings);
  vantrel::RunSettings OptionsChosen() const;
  void Copy() const;
  // Asks for a file name with these filters and saves through the output
  // that `make` builds for it; a failure is shown in an error box.
  template <typename MakeOutput>
  void Save(const QString& caption, const QStringList& filters, MakeOutput make);
  void SetBusy(bool busy);

  vantrel::RunRecord record_;
  std::string nextInput_, nextOutput_;  // the files of the next run
  std::unique_ptr<vantrel::BackgroundRun> run_;
  QTimer* follow_;
};
