// The main window: the version and title labels, the two file choices with
// their labels, "Analysis of data" and the status text box MemoRapport. It is
// the window's side of the run command: status lines, message boxes, the
// general failure report and the request to end the program. Every modal
// dialog and box is shown through ExecFileDialog or ExecMessageBox, which
// tests override to answer without showing anything. Positions and sizes are
// fixed pixels; nothing moves or scales when the window is resized.
//
// Each file dialog opens on the last file confirmed
// for it, whatever was done in a dialog cancelled since; the application shows
// the wait cursor while "Analysis of data" runs (the normal one over its
// message boxes), and what is clicked or typed while it runs is dropped, not
// replayed after it; files dropped on the window are taken as the input file,
// or as the input and the output file. A completed analysis opens the results
// window beside it.
#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/RunRecord.h"
#include "run/RunCommand.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class ResultsWindow;

// The font of every component: "Liberation Sans" 8 pt, whose letters have
// nearly the widths and exactly the line height of the layout's labels; any
// sans-serif font when it is missing.
QFont WindowFont();

class TFPrincipale : public QWidget, public vantrel::UserInterface {
  Q_OBJECT

 public:
  explicit TFPrincipale(QWidget* parent = nullptr);
  ~TFPrincipale() override;

  QLabel* Label4;
  QLabel* Label6;
  QLabel* Label5;
  QPushButton* BitBtn1;
  QLabel* LabelInput;
  QPushButton* BitBtn2;
  QLabel* LabelOUtput;
  QPushButton* BitBtnAnalyse;
  QPlainTextEdit* MemoRapport;
  QFileDialog* OpenDialogChoixFichier;
  QFileDialog* SaveDialog;

  const std::string& InputFileName() const { return inputFileName_; }
  const std::string& OutputFileName() const { return outputFileName_; }

  // The handlers of the three buttons.
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtnAnalyseClick();

  // The run command's view of the window.
  void ClearStatusText() override;
  void AddStatusLine(const std::string& line) override;
  void ShowErrorBox(const std::string& text) override;
  void ShowPlainBox(const std::string& text, const std::string& detail) override;
  void RequestTerminate() override;
  void ShowFailureReport(const std::exception& failure) override;
  // Kept for the results window; the main window shows neither.
  void ShowWarning(const std::string& text) override;
  void ShowNotice(const std::string& text) override;

  // The results window, opened after each completed analysis and with
  // Ctrl+R; it is made when first shown.
  ResultsWindow& Results();
  void ShowResults();

 protected:
  // Shows a file dialog modally: the full path confirmed, or nothing on cancel.
  virtual std::optional<QString> ExecFileDialog(QFileDialog& dialog);
  // Shows a message box modally until the user closes it.
  virtual void ExecMessageBox(QMessageBox& box);

  // Files dropped on the window, MemoRapport included: one file is taken as
  // the input file, two as the input then the output file, in the order the
  // drop gives them. Anything else (a folder, more than two files, a URL that
  // is not a local file) is refused and changes nothing.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Takes the drags that carry URLs over MemoRapport, which would otherwise
  // insert their text.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One of the two file choices: its dialog, its label, its path in the run
  // command, and what its dialog opens on.
  struct FileChoice {
    QFileDialog* dialog;
    QLabel* label;
    std::string* fileName;
    QString confirmed;       // the last file confirmed or dropped; empty before any
    QString startDirectory;  // the dialog's folder before any file is confirmed
  };

  // Runs a handler; a failure that nothing else handles ends up in the
  // general failure report and the window goes on.
  template <typename Handler>
  void HandleClick(Handler handler);
  void ChooseFile(FileChoice& choice);
  // Sets the dialog back to the last confirmed file, or to its state before
  // any, whatever was done in it since.
  static void ResetFileDialog(const FileChoice& choice);
  static void SetFile(FileChoice& choice, const QString& path);
  // The local files a drop would set: one or two paths, or none when the drop
  // is refused.
  static QStringList DroppedFiles(const QMimeData* data);
  // Accepts a drag that carries files the window takes, as a copy when the
  // source allows it; refuses any other.
  static void AnswerDrag(QDropEvent& event);
  void Drop(QDropEvent& event);
  void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text);

  std::string inputFileName_, outputFileName_;
  FileChoice input_{};
  FileChoice output_{};

  vantrel::RunCommand command_{*this};
  vantrel::RunRecord lastRun_;  // the messages of the run going on, its products once complete
  std::unique_ptr<ResultsWindow> results_;
};
