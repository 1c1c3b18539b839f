/*
 * Builds the main window at fixed coordinates and turns clicks and dropped files into runs of the
 * analysis. A file picked in a dialog or dropped on the window goes through SetFile, which keeps
 * the name for the next run, the label and the dialog's starting point in step. The analysis click
 * packs the two names into a request for command_. Clicks and accepted drops run inside
 * HandleClick, which turns a standard exception into a failure box.
 */
#include "app/UFPrincipale.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "app/ApplicationTitle.h"
#include "base/Version.h"
#include "report/Report.h"

namespace {

// Inner size in pixels, which the constructor's coordinates have to fit: the memo ends at 16 + 553
// = 569 across and 240 + 399 = 639 down, so smaller values can cut widgets off.
constexpr int kWindowWidth = 590;
constexpr int kWindowHeight = 680;

// The program's path goes in as bytes in the file system's encoding; the title that comes back is
// read as UTF-8.
QString ApplicationCaption() {
  return QString::fromStdString(vantrel::ApplicationTitle(
      QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString()));
}

// A label that sizes itself to its text from its top-left corner.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  bool bold, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(alignment | Qt::AlignVCenter);
  // The font is the one inherited from the parent, with only the weight changed. It has to be set
  // before adjustSize, because bold text needs more room.
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left,
                        int top, int width, int height) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(left, top, width, height);
  // Enter presses the button that has the focus.
  button->setAutoDefault(true);
  return button;
}

// The dialog belongs to the parent and is reused for every choice, so ResetFileDialog has to put
// its state right before each showing.
QFileDialog* MakeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent);
  dialog->setObjectName(name);
  dialog->setAcceptMode(mode);
  // Any name is accepted, also one of a file that does not exist yet.
  dialog->setFileMode(QFileDialog::AnyFile);
  // The report is appended to an existing output file, so choosing one asks nothing.
  if (mode == QFileDialog::AcceptSave) dialog->setOption(QFileDialog::DontConfirmOverwrite);
  return dialog;
}

// Shows a cursor over every window of the application from its construction
// to its destruction, however the scope is left. Nested guards restore in
// turn.
class OverrideCursor {
 public:
  explicit OverrideCursor(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(QCursor(shape)); }
  ~OverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
  OverrideCursor(const OverrideCursor&) = delete;
  OverrideCursor& operator=(const OverrideCursor&) = delete;
};

// Qt returns null when no override is set, and otherwise the innermost one, so an arrow laid over
// the wait cursor gives false.
bool ShowsWaitCursor() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

}  // namespace

QFont WindowFont() {
  QFont font;
  // The families are tried in order; if neither is installed, the style hint steers Qt to another
  // sans-serif font.
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

TFPrincipale::TFPrincipale(QWidget* parent) : QWidget(parent) {
  setObjectName("FPrincipale");
  setWindowTitle("Vantrel");
  // Has to come before the labels are made: MakeLabel copies the inherited font and fixes the
  // label's size from it.
  setFont(WindowFont());
  QPalette buttonFace = palette();
  // The window background takes the colour of the button faces.
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setAutoFillBackground(true);

  const QString noFile = "No file selected";
  Label4 = MakeLabel(this, "Label4", QString("Vantrel Version ") + vantrel::kVersion, 270, 8,
                     true, Qt::AlignHCenter);
  Label6 = MakeLabel(this, "Label6", "Vantrel project", 252, 32, true, Qt::AlignHCenter);
  Label5 = MakeLabel(this, "Label5", "ANALYSIS OF DIVERSITY FOR HAPLOID DATA", 172, 56, false,
                     Qt::AlignHCenter);
  BitBtn1 = MakeButton(this, "BitBtn1", "Input File", 24, 112, 75, 25);
  LabelInput = MakeLabel(this, "LabelInput", noFile, 112, 120, false, Qt::AlignLeft);
  BitBtn2 = MakeButton(this, "BitBtn2", "Output File", 24, 152, 75, 25);
  LabelOUtput = MakeLabel(this, "LabelOUtput", noFile, 112, 160, false, Qt::AlignLeft);
  BitBtnAnalyse = MakeButton(this, "BitBtnAnalyse", "Analysis of data", 24, 192, 113, 25);

  MemoRapport = new QPlainTextEdit(this);
  MemoRapport->setObjectName("MemoRapport");
  MemoRapport->setGeometry(16, 240, 553, 399);
  MemoRapport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoRapport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoRapport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MemoRapport->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Tab moves on to the next widget. By default the memo would take it as typed text, and the tab
  // order set below would stop there.
  MemoRapport->setTabChangesFocus(true);

  OpenDialogChoixFichier = MakeFileDialog(this, "OpenDialogChoixFichier", QFileDialog::AcceptOpen);
  SaveDialog = MakeFileDialog(this, "SaveDialog", QFileDialog::AcceptSave);
  // Ties the dialog to its label and to the member that holds the file name. The confirmed path
  // starts empty, and the dialog's initial directory is remembered for as long as it stays so.
  input_ = {OpenDialogChoixFichier, LabelInput, &inputFileName_, {},
            OpenDialogChoixFichier->directory().absolutePath()};
  output_ = {SaveDialog, LabelOUtput, &outputFileName_, {},
             SaveDialog->directory().absolutePath()};

  setAcceptDrops(true);
  // The memo handles drops itself, as text to insert, so the filter has to see file drags first.
  // It sits on the viewport too, because that is where a scroll area receives its mouse and drag
  // events.
  MemoRapport->installEventFilter(this);
  MemoRapport->viewport()->installEventFilter(this);

  // The focus goes from the analysis button to the memo, then to the input and output buttons.
  setTabOrder(BitBtnAnalyse, MemoRapport);
  setTabOrder(MemoRapport, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  BitBtnAnalyse->setFocus();

  connect(BitBtn1, &QPushButton::clicked, this, [this] { HandleClick([this] { BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { HandleClick([this] { BitBtn2Click(); }); });
  connect(BitBtnAnalyse, &QPushButton::clicked, this,
          [this] { HandleClick([this] { BitBtnAnalyseClick(); }); });

  // The window's own area, centred on the screen; a window manager adds its
  // frame around it.
  QRect area(0, 0, kWindowWidth, kWindowHeight);
  // On a screen with 1920 by 1040 available from (0, 0), the centre is (959, 519) and the window's
  // corner lands at (665, 180). Without a screen the area stays at (0, 0).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area.moveCenter(screen->availableGeometry().center());
  }
  setGeometry(area);
}

// Qt does not support exceptions that travel through its event handling, so they have to be
// stopped here, before control returns to it.
template <typename Handler>
void TFPrincipale::HandleClick(Handler handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    ShowFailureReport(failure);
  }
}

// A cancelled dialog changes nothing: the earlier file, its label and its name for the next run
// all stay.
void TFPrincipale::ChooseFile(FileChoice& choice) {
  ResetFileDialog(choice);
  const std::optional<QString> chosen = ExecFileDialog(*choice.dialog);
  if (chosen) SetFile(choice, *chosen);
}

void TFPrincipale::ResetFileDialog(const FileChoice& choice) {
  QFileDialog& dialog = *choice.dialog;
  // The name typed and the entry picked in a cancelled dialog stay in its
  // widgets (the toolkit's own dialog; a native one has none of them).
  if (auto* list = dialog.findChild<QAbstractItemView*>("listView")) {
    if (QItemSelectionModel* selection = list->selectionModel()) selection->clear();
  }
  if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) name->clear();
  // With /data/a.txt confirmed, the dialog opens in /data with that file selected; before any
  // choice it opens in the directory it had at start-up.
  if (choice.confirmed.isEmpty()) {
    dialog.setDirectory(choice.startDirectory);
  } else {
    dialog.setDirectory(QFileInfo(choice.confirmed).absolutePath());
    dialog.selectFile(choice.confirmed);
  }
}

// The single place where a choice is stored, for dialogs and drops alike. The run gets the name as
// bytes in the file system's encoding, while the label and the dialog keep the QString. No layout
// manages the label, so it must be resized by hand or a longer path would be cut off.
void TFPrincipale::SetFile(FileChoice& choice, const QString& path) {
  *choice.fileName = QFile::encodeName(path).toStdString();
  choice.confirmed = path;
  choice.label->setText(path);
  choice.label->adjustSize();
}

void TFPrincipale::BitBtn1Click() { ChooseFile(input_); }

void TFPrincipale::BitBtn2Click() { ChooseFile(output_); }

void TFPrincipale::BitBtnAnalyseClick() {
  // Lives until the handler is left. If an exception escapes, the cursor is restored before
  // HandleClick shows its box.
  const OverrideCursor wait(Qt::WaitCursor);
  vantrel::RunRequest request;
  request.inputPath = inputFileName_;
  request.arguments = {inputFileName_, outputFileName_};  // as vantrel-batch would be given them
  // Without a chosen output file the request carries no report output, rather than one with an
  // empty name.
  if (!outputFileName_.empty()) {
    request.outputs.push_back(std::make_shared<vantrel::ReportOutput>(outputFileName_));
  }
  command_.Run(request);
}

// Returns one or two local paths in the order they were dropped, or an empty list when the drop is
// refused. It is all or nothing: a single folder or remote address refuses the whole drop.
QStringList TFPrincipale::DroppedFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty() || urls.size() > 2) return {};
  QStringList paths;
  for (QUrl url : urls) {
    // A file URL may name this machine as localhost. Clearing that host lets it pass the next
    // test, which refuses any URL that still has a host.
    if (url.host().compare("localhost", Qt::CaseInsensitive) == 0) url.setHost(QString());
    if (!url.isLocalFile() || !url.host().isEmpty()) return {};
    const QString path = url.toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) return {};
    // Tidies the path without touching the disk: /data/./x//a.txt becomes /data/x/a.txt.
    paths.append(QDir::cleanPath(path));
  }
  return paths;
}

// Gives the same answer while the files hover and when they are dropped, so the cursor shown
// during the drag matches what the drop will do.
void TFPrincipale::AnswerDrag(QDropEvent& event) {
  if (DroppedFiles(event.mimeData()).isEmpty()) {
    event.ignore();
    return;
  }
  // The files are only named, never moved: a copy, the least a source may do.
  if (event.possibleActions() & Qt::CopyAction) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
  } else {
    event.acceptProposedAction();
  }
}

// An accepted event means that DroppedFiles found at least one path, so paths[0] exists. The first
// file becomes the input and a second one the output; a single file leaves the chosen output as it
// is.
void TFPrincipale::Drop(QDropEvent& event) {
  AnswerDrag(event);
  if (!event.isAccepted()) return;
  const QStringList paths = DroppedFiles(event.mimeData());
  HandleClick([this, &paths] {
    SetFile(input_, paths[0]);
    if (paths.size() == 2) SetFile(output_, paths[1]);
  });
}

void TFPrincipale::dragEnterEvent(QDragEnterEvent* event) { AnswerDrag(*event); }

void TFPrincipale::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(*event); }

void TFPrincipale::dropEvent(QDropEvent* event) { Drop(*event); }

// Sees the events of the memo and its viewport before they do. Returning true keeps an event from
// them, even when the drag was refused.
bool TFPrincipale::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // The cast holds for all three cases, since Qt derives the drag-enter and drag-move events
      // from QDropEvent.
      auto& drag = static_cast<QDropEvent&>(*event);
      // A drag without URLs, such as selected text, goes on to the memo's own handling.
      if (!drag.mimeData() || !drag.mimeData()->hasUrls()) break;
      if (event->type() == QEvent::Drop) {
        Drop(drag);
      } else {
        AnswerDrag(drag);
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TFPrincipale::ClearStatusText() { MemoRapport->clear(); }

void TFPrincipale::AddStatusLine(const std::string& line) {
  MemoRapport->appendPlainText(QString::fromStdString(line));
  // Paints the new line at once; an ordinary update would wait until control returns to the event
  // loop.
  MemoRapport->repaint();
}

void TFPrincipale::ShowErrorBox(const std::string& text) {
  ShowBox(QMessageBox::Critical, tr("Error"), QString::fromStdString(text));
}

// The detail is dropped here; only the text reaches the user.
void TFPrincipale::ShowPlainBox(const std::string& text, const std::string&) {
  ShowBox(QMessageBox::NoIcon, ApplicationCaption(), QString::fromStdString(text));
}

void TFPrincipale::RequestTerminate() {
  // Queued: the event loop ends once the current click has been handled.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// The exception's text is decoded with the system's local encoding, unlike the other boxes, whose
// text is taken as UTF-8.
void TFPrincipale::ShowFailureReport(const std::exception& failure) {
  ShowBox(QMessageBox::Critical, ApplicationCaption(), QString::fromLocal8Bit(failure.what()));
}

void TFPrincipale::ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  // A box shown during a run waits for the user: the normal cursor over it,
  // the wait cursor again once it is closed.
  std::optional<OverrideCursor> normal;
  // Outside a run no wait cursor is set, so the guard stays empty and the cursor is left alone.
  if (ShowsWaitCursor()) normal.emplace(Qt::ArrowCursor);
  // Without a parent the box is centred on the screen and modal to the whole application.
  QMessageBox box(icon, caption, text, QMessageBox::Ok);
  // Returns only when the box has been closed, so whoever asked for it is held up until then.
  ExecMessageBox(box);
}

std::optional<QString> TFPrincipale::ExecFileDialog(QFileDialog& dialog) {
  // Accepting without any selected file counts as a cancel, so callers never get a path from an
  // empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void TFPrincipale::ExecMessageBox(QMessageBox& box) { box.exec(); }
