// The main window: the version and title labels, the two file choices with
// their labels, "Analysis of data" and the status text box MemoRapport. It is
// the window's side of the run command: status lines, message boxes, the
// general failure report and the request to end the program. Every modal
// dialog and box is shown through ExecFileDialog or ExecMessageBox, which
// tests override to answer without showing anything. Positions and sizes are
// fixed pixels; nothing moves or scales when the window is resized.
#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>
#include <string>

#include "run/RunCommand.h"

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The font of every component: "Liberation Sans" 8 pt, whose letters have
// nearly the widths and exactly the line height of the layout's labels; any
// sans-serif font when it is missing.
QFont WindowFont();

class TFPrincipale : public QWidget, public vantrel::UserInterface {
  Q_OBJECT

 public:
  explicit TFPrincipale(QWidget* parent = nullptr);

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

  const std::string& InputFileName() const { return command_.InputFileName; }
  const std::string& OutputFileName() const { return command_.OutputFileName; }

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

 protected:
  // Shows a file dialog modally: the full path confirmed, or nothing on cancel.
  virtual std::optional<QString> ExecFileDialog(QFileDialog& dialog);
  // Shows a message box modally until the user closes it.
  virtual void ExecMessageBox(QMessageBox& box);

 private:
  // Runs a button's handler; a failure that nothing else handles ends up in
  // the general failure report and the window goes on.
  void HandleClick(void (TFPrincipale::*handler)());
  void ChooseFile(QFileDialog& dialog, std::string& fileName, QLabel& label);
  void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text);

  vantrel::RunCommand command_{*this};
};
