/*
 * Shows the record of a finished run as tables, figures and messages, saves or copies what it
 * shows, and starts further runs with the options chosen below. StartRun hands those options to a
 * background run, which a timer polls through FollowRun; a run with products goes to ShowRecord,
 * while one without changes only the summary and messages. Everything saved comes from record_,
 * the last record shown, and not from the option widgets, which describe the next run. SetBusy
 * derives which buttons work from record_ and nextInput_, so it is called after either changes.
 */
#include "app/ResultsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <string>
#include <variant>

#include "base/OutputText.h"
#include "figures/FigureOutput.h"
#include "report/CurveExport.h"
#include "report/ResultTables.h"
#include "report/TableExport.h"

namespace {

using vantrel::FigureKind;

// One row for each figure on the page. The constructor, ShowResults and the save buttons use its
// index k for Figures[k] and SaveFigure[k] as well, so the order here is also the order on the
// page.
struct FigureShown {
  FigureKind kind;
  const char* name;     // of its components
  const char* caption;  // of its save dialog
  const char* option;   // vantrel-batch's --plot-kind
};
constexpr std::array<FigureShown, 3> kFigures{{
    {FigureKind::Curves, "Curves", "Save the rarefaction curves", "curves"},
    {FigureKind::Contributions, "Contributions", "Save the contributions", "contributions"},
    {FigureKind::Diversity, "Diversity", "Save diversity and richness", "diversity"},
}};

// What a save button writes: the output, and the options of vantrel-batch
// that write the same files.
template <typename Writer>
struct Saved {
  Writer output;
  // Save joins these to the settings of the shown run to form the command line that the file
  // records, so they must match what output writes.
  std::vector<std::string> options;
};

// The width at which a figure is shown; the figures layer draws it at 300
// dots per inch.
constexpr int kFigureWidth = 520;

// The first filter of a list gives the save dialog its starting extension, and SuffixOf reads the
// first "*." pattern of each, so a filter needs its extension in that form.
const QStringList kTableFilters{"JSON (*.json)", "Tab-separated tables (*.tsv)", "Comma-separated tables (*.csv)"};
const QStringList kFigureFilters{"SVG (*.svg)", "PDF (*.pdf)", "PNG (*.png)"};

QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

// The extension a name filter asks for ("JSON (*.json)" -> "json").
QString SuffixOf(const QString& filter) {
  // The first section cuts after "*.", leaving "json)"; the second keeps what stands before the
  // bracket.
  return filter.section("*.", 1).section(')', 0, 0);
}

// Encodes the path as Qt does for file names on this platform, which can differ from the UTF-8
// that toStdString on the QString would give.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Inherits the call operator of each lambda, so std::visit picks one by the type the cell holds.
// No deduction guide is given, so the template arguments are deduced by C++20's rule for
// aggregates.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// A cell of the tables' column model: a number shows its shortest exact
// text and keeps its value (Qt::UserRole) to sort by; a missing value is
// empty, its reason in the tip, and sorts last.
class CellItem : public QTableWidgetItem {
 public:
  explicit CellItem(const vantrel::Cell& cell) {
    std::visit(Overloaded{
                   [this](double value) { SetNumber(value, vantrel::ShortestText(value)); },
                   [this](int64_t value) { SetNumber(static_cast<double>(value), std::to_string(value)); },
                   [this](const std::string& text) { setText(QString::fromStdString(text)); },
                   [this](bool truth) { setText(truth ? "true" : "false"); },
                   [this](const vantrel::MissingValue& missing) { setToolTip(QString::fromStdString(missing.reason)); },
               },
               cell.value());
  }
  // In ascending order numbers come first by value, then texts, then empty cells. Comparing values
  // matters because as text "10" would come before "9". Only SetNumber sets Qt::UserRole, so a
  // valid value there marks a number.
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant mine = data(Qt::UserRole), theirs = other.data(Qt::UserRole);
    if (mine.isValid() && theirs.isValid()) return mine.toDouble() < theirs.toDouble();
    if (mine.isValid() || theirs.isValid()) return mine.isValid();
    if (text().isEmpty() != other.text().isEmpty()) return other.text().isEmpty();
    return text() < other.text();
  }

 private:
  void SetNumber(double value, const std::string& shown) {
    setData(Qt::UserRole, value);
    setText(QString::fromStdString(shown));
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
};

// Fills a table widget with a table of the model, in its row order.
void Fill(QTableWidget& widget, const vantrel::ResultTable& table) {
  // With sorting on, setItem could move a row as soon as its cell in the sorted column is set, and
  // the next cells of that row would land in another one. Sorting therefore stays off until the
  // last cell is in place.
  widget.setSortingEnabled(false);
  widget.clear();
  widget.setColumnCount(static_cast<int>(table.columns.size()));
  widget.setRowCount(static_cast<int>(table.Rows()));
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const vantrel::Column& column = table.columns[c];
    widget.setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(column.name)));
    for (std::size_t r = 0; r < column.cells.size(); ++r) {
      // The widget takes ownership of the item, and clear() above deleted those of the previous
      // table.
      widget.setItem(static_cast<int>(r), static_cast<int>(c), new CellItem(column.cells[r]));
    }
  }
  widget.resizeColumnsToContents();
  widget.setSortingEnabled(true);
}

}  // namespace

// Builds all widgets first, then connects them, and calls SetBusy last because it touches buttons
// from every part of the window. The widgets get a parent directly or through a layout or tab, and
// Qt deletes them with it.
ResultsWindow::ResultsWindow() {
  setObjectName("Results");
  setWindowTitle("Vantrel: results");
  // The main window ends the program; this one does not keep it open.
  setAttribute(Qt::WA_QuitOnClose, false);

  Summary = new QLabel(this);
  Summary->setObjectName("Summary");
  Summary->setWordWrap(true);
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

  Tabs = new QTabWidget(this);
  Populations = new QTableWidget(Tabs);
  Populations->setObjectName("Populations");
  Totals = new QTableWidget(Tabs);
  Totals->setObjectName("Totals");
  for (QTableWidget* table : {Populations, Totals}) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
  }
  Tabs->addTab(Populations, "Populations");
  Tabs->addTab(Totals, "Totals");

  auto* figurePage = new QWidget;
  auto* figureLayout = new QVBoxLayout(figurePage);
  for (std::size_t k = 0; k < kFigures.size(); ++k) {
    Figures[k] = new QLabel(figurePage);
    Figures[k]->setObjectName(kFigures[k].name);
    SaveFigure[k] = MakeButton(kFigures[k].name, "Save figure…", figurePage);
    // Replaces the name MakeButton gave, which is that of the label above, so the two can be told
    // apart. The result for the first figure is "SaveCurves", one letter more than the "SaveCurve"
    // button that exports the curve's values.
    SaveFigure[k]->setObjectName(QString("Save") + kFigures[k].name);
    figureLayout->addWidget(Figures[k]);
    figureLayout->addWidget(SaveFigure[k], 0, Qt::AlignLeft);
  }
  auto* figureScroll = new QScrollArea(Tabs);
  figureScroll->setWidget(figurePage);
  // The labels are still empty here. A resizable page is laid out again when ShowResults puts the
  // pictures in; otherwise it would keep its first size.
  figureScroll->setWidgetResizable(true);
  Tabs->addTab(figureScroll, "Figures");

  Messages = new QPlainTextEdit(Tabs);
  Messages->setObjectName("Messages");
  Messages->setReadOnly(true);
  Tabs->addTab(Messages, "Messages");

  CopyTable = MakeButton("CopyTable", "Copy table", this);
  SaveTable = MakeButton("SaveTable", "Save table…", this);
  SaveCurve = MakeButton("SaveCurve", "Save curve…", this);
  auto* saveRow = new QHBoxLayout;
  for (QPushButton* button : {CopyTable, SaveTable, SaveCurve}) saveRow->addWidget(button);
  saveRow->addStretch();

  auto* options = new QGroupBox("Next run", this);
  auto* optionsForm = new QFormLayout(options);
  RarefactionSize = new QSpinBox(options);
  RarefactionSize->setObjectName("RarefactionSize");
  RarefactionSize->setRange(0, INT32_MAX);
  // The text stands in place of the minimum, 0, which means that no size is set: OptionsChosen
  // passes on only values above 0, and ShowOptions shows a missing size as 0.
  RarefactionSize->setSpecialValueText("smallest sample (default)");
  RarefactionSize->setToolTip("For a delimited table; a native file gives its own on its first line.");
  Orientation = new QComboBox(options);
  Orientation->setObjectName("Orientation");
  // The order counts: ShowOptions and OptionsChosen take index 1 as the transposed table.
  Orientation->addItems({"Populations in rows (default)", "Alleles in rows"});
  Jackknife = new QCheckBox("Jackknife over populations", options);
  Jackknife->setObjectName("Jackknife");
  Bootstrap = new QGroupBox("Bootstrap", options);
  Bootstrap->setObjectName("Bootstrap");
  Bootstrap->setCheckable(true);
  Bootstrap->setChecked(false);
  auto* bootstrapForm = new QFormLayout(Bootstrap);
  const vantrel::BootstrapOptions defaults;
  Replicates = new QSpinBox(Bootstrap);
  Replicates->setObjectName("Replicates");
  Replicates->setRange(1, 10000000);
  Replicates->setValue(defaults.replicates);
  Seed = new QLineEdit(QString::number(defaults.seed), Bootstrap);
  Seed->setObjectName("Seed");
  // Nineteen digits are at most 9999999999999999999, below the unsigned 64-bit limit of
  // 18446744073709551615, so a typed seed cannot overflow toULongLong in OptionsChosen. A field
  // left empty is read as 0.
  Seed->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{1,19}"), Seed));
  Level = new QDoubleSpinBox(Bootstrap);
  Level->setObjectName("Level");
  Level->setDecimals(3);
  Level->setRange(0.5, 0.999);
  Level->setSingleStep(0.01);
  Level->setValue(defaults.level);
  bootstrapForm->addRow("Replicates", Replicates);
  bootstrapForm->addRow("Seed", Seed);
  Interval = new QComboBox(Bootstrap);
  Interval->setObjectName("Interval");
  // The items are exactly the names in kIntervalKinds, which lets OptionsChosen turn the current
  // text back into a kind without a check.
  for (const vantrel::IntervalKindName& kind : vantrel::kIntervalKinds) Interval->addItem(kind.name);
  Interval->setCurrentText(vantrel::NameOf(defaults.interval));
  bootstrapForm->addRow("Level", Level);
  bootstrapForm->addRow("Interval", Interval);
  optionsForm->addRow("Rarefaction size n", RarefactionSize);
  optionsForm->addRow("Orientation", Orientation);
  optionsForm->addRow(Jackknife);
  optionsForm->addRow(Bootstrap);

  RunButton = MakeButton("RunButton", "Run again", options);
  CancelButton = MakeButton("CancelButton", "Cancel", options);
  Progress = new QProgressBar(options);
  Progress->setObjectName("Progress");
  // A range from 0 to 1 at value 0 draws an empty bar; a range from 0 to 0 would make Qt show its
  // moving busy indicator.
  Progress->setRange(0, 1);
  Progress->setValue(0);
  auto* runRow = new QHBoxLayout;
  runRow->addWidget(RunButton);
  runRow->addWidget(CancelButton);
  runRow->addWidget(Progress, 1);
  optionsForm->addRow(runRow);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Summary);
  layout->addWidget(Tabs, 1);
  layout->addLayout(saveRow);
  layout->addWidget(options);

  follow_ = new QTimer(this);
  // The run is polled twenty times a second from the window's own thread, so FollowRun may touch
  // widgets directly. The timer ticks only between StartRun and the end of the run.
  follow_->setInterval(50);
  connect(follow_, &QTimer::timeout, this, &ResultsWindow::FollowRun);
  connect(RunButton, &QPushButton::clicked, this, &ResultsWindow::StartRun);
  // Only asks the run to stop. The window stays busy until FollowRun finds the run finished and
  // takes its record.
  connect(CancelButton, &QPushButton::clicked, this, [this] {
    if (run_) run_->Cancel();
  });
  connect(CopyTable, &QPushButton::clicked, this, &ResultsWindow::Copy);
  connect(SaveTable, &QPushButton::clicked, this, [this] {
    Save("Save the table", kTableFilters, [this](const std::string& path) {
      // Read when the button is clicked, so the table is written with the jackknife and bootstrap
      // settings of the run on show, even if the widgets have been changed since.
      const vantrel::RunSettings& asked = record_.settings;
      return Saved<vantrel::TableOutput>{{{path}, asked.jackknife, asked.bootstrap}, {"--table", path}};
    });
  });
  connect(SaveCurve, &QPushButton::clicked, this, [this] {
    Save("Save the rarefaction curve", kTableFilters,
         [](const std::string& path) {
           return Saved<vantrel::CurveOutput>{vantrel::CurveOutput(path, vantrel::kCurvePoints), {"--curve", path}};
         });
  });
  for (std::size_t k = 0; k < kFigures.size(); ++k) {
    // k is captured by value because the click comes long after the loop variable is gone.
    connect(SaveFigure[k], &QPushButton::clicked, this, [this, k] {
      Save(kFigures[k].caption, kFigureFilters,
           [k](const std::string& path) {
             return Saved<vantrel::FigureOutput>{{{path}, kFigures[k].kind},
                                                 {"--plot", path, "--plot-kind", kFigures[k].option}};
           });
    });
  }
  SetBusy(false);
  resize(900, 820);
}

ResultsWindow::~ResultsWindow() = default;

// Sets the files for the next run only; the results on show and record_ stay as they are. An empty
// input path leaves the run button disabled.
void ResultsWindow::SetFiles(const std::string& inputPath, const std::string& outputPath) {
  nextInput_ = inputPath;
  nextOutput_ = outputPath;
  SetBusy(false);
}

// Stores the record first, since SetBusy and the save buttons read record_. The widgets then take
// over the options of this run, so running again repeats it unless the user changes something. If
// showing the results throws, the messages are written again with the failure, and saving stays
// possible because the record still has its products.
void ResultsWindow::ShowRecord(const vantrel::RunRecord& record) {
  record_ = record;
  ShowOptions(record.settings);
  ShowMessages(record, {});
  if (record.products) {
    try {
      ShowResults(*record.products);
    } catch (const std::exception& failure) {
      ShowMessages(record, {failure.what()});
    }
  }
  SetBusy(false);
}

void ResultsWindow::ShowOptions(const vantrel::RunSettings& settings) {
  RarefactionSize->setValue(settings.readOptions.rarefactionSize.value_or(0));
  Orientation->setCurrentIndex(settings.readOptions.transpose ? 1 : 0);
  Jackknife->setChecked(settings.jackknife);
  // Without a bootstrap only the box is unchecked; the replicates, seed, level and interval keep
  // their values for when it is checked again.
  Bootstrap->setChecked(settings.bootstrap.has_value());
  if (settings.bootstrap) {
    Replicates->setValue(settings.bootstrap->replicates);
    Seed->setText(QString::number(settings.bootstrap->seed));
    Level->setValue(settings.bootstrap->level);
    Interval->setCurrentText(vantrel::NameOf(settings.bootstrap->interval));
  }
}

// The reverse of ShowOptions, with the files taken from SetFiles. The settings are a copy, so
// later changes to the widgets do not reach a run already started.
vantrel::RunSettings ResultsWindow::OptionsChosen() const {
  vantrel::RunSettings settings;
  settings.inputPath = nextInput_;
  settings.outputPath = nextOutput_;
  if (RarefactionSize->value() > 0) settings.readOptions.rarefactionSize = RarefactionSize->value();
  settings.readOptions.transpose = Orientation->currentIndex() == 1;
  settings.jackknife = Jackknife->isChecked();
  if (Bootstrap->isChecked()) {
    // The dereference relies on the box holding only names from kIntervalKinds; an item added from
    // elsewhere would need a check here.
    settings.bootstrap = vantrel::BootstrapOptions{Replicates->value(), Seed->text().toULongLong(), Level->value(),
                                                   *vantrel::IntervalKindNamed(Interval->currentText().toStdString())};
  }
  return settings;
}

// Rewrites both the summary and the messages page, so nothing of an earlier run remains in them.
// Without products only the input path and the failures reach the summary, as there are no results
// to describe.
void ResultsWindow::ShowMessages(const vantrel::RunRecord& record, const std::vector<std::string>& failures) {
  QString summary = "Input: " + QString::fromStdString(record.settings.inputPath);
  if (record.products) {
    const vantrel::Results& results = record.products->results;
    summary += QString("\nRarefaction size used: n = %1").arg(results.RarefactionSize);
    // Tells where n came from, and the order of the tests matters: a size set for the run comes
    // before any notice. Otherwise the first notice is quoted as the reader's reason, so that one
    // has to be about the size; with no notice, the size is put down to the file.
    if (record.settings.readOptions.rarefactionSize) {
      summary += ", as set for this run.";
    } else if (!record.notices.empty()) {
      summary += ", chosen by the reader: " + QString::fromStdString(record.notices.front());
    } else {
      summary += ", as the input file gives it.";
    }
    summary += QString("\n%1 populations, %2 alleles; %3 warnings.")
                   .arg(results.NbPop)
                   .arg(results.NbAll)
                   .arg(record.warnings.size());
  }
  for (const std::string& failure : failures) summary += "\nThe run failed: " + QString::fromStdString(failure);
  Summary->setText(summary);

  Messages->clear();
  for (const std::string& failure : failures) Messages->appendPlainText("failed: " + QString::fromStdString(failure));
  for (const std::string& notice : record.notices) Messages->appendPlainText(QString::fromStdString(notice));
  for (const std::string& warning : record.warnings) {
    Messages->appendPlainText("warning: " + QString::fromStdString(warning));
  }
  // Said only when there are products, so that a failed or cancelled run is not reported as free
  // of warnings.
  if (record.products && record.warnings.empty() && failures.empty()) Messages->appendPlainText("No warnings.");
}

// Draws the figures again from the products at each call. An exception from building the tables or
// the curves goes up to ShowRecord, while one from drawing is dealt with figure by figure.
void ResultsWindow::ShowResults(const vantrel::RunProducts& products) {
  const vantrel::ResultTables tables = vantrel::ResultTablesOf(products);
  Fill(*Populations, tables.populations);
  Fill(*Totals, tables.totals);
  // The sample curve is preferred where the run has one. With neither curve, DrawFigure is given a
  // null pointer below.
  const std::optional<vantrel::RarefactionCurve>& drawn = products.sampleCurve ? products.sampleCurve : products.curve;
  const std::optional<vantrel::CurvePlotInput> curves =
      drawn ? std::optional(vantrel::CurvesToDraw(*drawn, products.results.RarefactionSize)) : std::nullopt;
  for (std::size_t k = 0; k < kFigures.size(); ++k) {
    QPixmap figure;
    // Each figure has its own try, so one that cannot be drawn shows its message in place of the
    // picture and the others still appear. QLabel keeps either a picture or a text, so setting one
    // removes what the previous run left.
    try {
      const std::string bytes = vantrel::DrawFigure(vantrel::FigureFormat::Png, kFigures[k].kind, products.results,
                                                    curves ? &*curves : nullptr)
                                    .bytes;
      figure.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()), "PNG");
      // The height follows the width: a picture of 1040 by 780 pixels would be shown at 520 by
      // 390.
      Figures[k]->setPixmap(figure.scaledToWidth(kFigureWidth, Qt::SmoothTransformation));
    } catch (const std::exception& failure) {
      Figures[k]->setText(QString::fromLocal8Bit(failure.what()));
    }
  }
}

void ResultsWindow::StartRun() {
  // run_ is set exactly while a run is being followed, so a second start is ignored until
  // FollowRun has taken the first one away.
  if (run_) return;
  run_ = std::make_unique<vantrel::BackgroundRun>(OptionsChosen());
  // At least 1, because a total of 0 would give the range 0 to 0 and turn the bar into a busy
  // indicator.
  Progress->setRange(0, std::max(1, run_->Total()));
  Progress->setValue(0);
  SetBusy(true);
  follow_->start();
}

void ResultsWindow::FollowRun() {
  if (!run_) return;
  Progress->setValue(run_->Done());
  if (!run_->Finished()) return;
  follow_->stop();
  // Empties run_ before the record is shown, so the window counts as free for a new start. The
  // local pointer keeps the run, and with it the record and failures read below, alive to the end
  // of this method.
  const std::unique_ptr<vantrel::BackgroundRun> run = std::move(run_);
  if (run->Record().products) {
    ShowRecord(run->Record());
    // Fills the bar for a run that gave products; after a failed or cancelled one it stays where
    // the last poll left it.
    Progress->setValue(Progress->maximum());
  } else {
    // A failed or cancelled run: the last results stay, with what went wrong.
    vantrel::RunRecord failed = run->Record();
    failed.products = nullptr;
    // record_ is left alone here, so the tables, the figures and what the save buttons write still
    // belong together, to the last run that gave results. Only the summary and messages tell of
    // this one.
    ShowMessages(failed, run->Failures());
    SetBusy(false);
  }
}

// Saving and copying need results and no run under way, starting needs an input file and no run,
// and cancelling needs a run. Being busy is the caller's word: run_ is not looked at here.
void ResultsWindow::SetBusy(bool busy) {
  const bool results = record_.products != nullptr;
  for (QWidget* widget : {static_cast<QWidget*>(SaveTable), static_cast<QWidget*>(SaveCurve),
                          static_cast<QWidget*>(CopyTable)}) {
    widget->setEnabled(results && !busy);
  }
  for (QPushButton* button : SaveFigure) button->setEnabled(results && !busy);
  RunButton->setEnabled(!busy && !nextInput_.empty());
  CancelButton->setEnabled(busy);
}

// Asks for a path, then has make build the output for it, so nothing is built or written when the
// user cancels. make returns a Saved, whose writer type differs from button to button; hence the
// template.
template <typename MakeOutput>
void ResultsWindow::Save(const QString& caption, const QStringList& filters, MakeOutput make) {
  if (!record_.products) return;
  QFileDialog dialog(this, caption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(SuffixOf(filters.front()));
  // Keeps the extension in step with the chosen filter: with the tab-separated filter selected, a
  // name typed as "out" becomes "out.tsv". Without this the extension of the first filter would be
  // added whatever the format.
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOf(filter)); });
  const std::optional<QString> chosen = ExecFileDialog(dialog);
  if (!chosen) return;
  try {
    // The first callback drops its text; warnings raised while writing are added below the
    // messages of the run already shown.
    const vantrel::OutputNotes notes{[](const std::string&) {}, [this](const std::string& warning) {
                                       Messages->appendPlainText("warning: " + QString::fromStdString(warning));
                                     }};
    const auto saved = make(LocalPath(*chosen));
    // The files record the command line of the batch tool that writes them.
    vantrel::RunProducts products = *record_.products;
    // Set on a copy, so the stored record keeps its own arguments and the options of one save do
    // not turn up in the next.
    products.arguments = vantrel::BatchArguments(record_.settings, saved.options);
    saved.output.Write(products, notes);
  } catch (const std::exception& failure) {
    QMessageBox box(QMessageBox::Critical, caption, QString::fromLocal8Bit(failure.what()), QMessageBox::Ok, this);
    ExecMessageBox(box);
  }
}

// Blocks until the dialog is closed; no value means that it was cancelled or gave no file.
std::optional<QString> ResultsWindow::ExecFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void ResultsWindow::ExecMessageBox(QMessageBox& box) { box.exec(); }

// Copies the table on the current tab as tab-separated lines, the column names first. The rows go
// in the order shown, so a sort by the user is kept. On the figures or messages page the cast
// gives null and the populations are copied instead.
void ResultsWindow::Copy() const {
  const auto* table = qobject_cast<const QTableWidget*>(Tabs->currentWidget());
  if (!table) table = Populations;
  QStringList lines;
  QStringList cells;
  for (int column = 0; column < table->columnCount(); ++column) cells.append(table->horizontalHeaderItem(column)->text());
  lines.append(cells.join('\t'));
  for (int row = 0; row < table->rowCount(); ++row) {
    cells.clear();
    for (int column = 0; column < table->columnCount(); ++column) {
      // Null where the column had no cell for this row; an empty text then keeps the later columns
      // in their places.
      const QTableWidgetItem* item = table->item(row, column);
      // A tab or a line break in a name would split the spreadsheet's cells.
      QString text = item ? item->text() : QString();
      cells.append(text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' '));
    }
    lines.append(cells.join('\t'));
  }
  // The line break at the end closes the last row like the others, so text pasted after it starts
  // on a new line.
  QApplication::clipboard()->setText(lines.join('\n') + '\n');
}
