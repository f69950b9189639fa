/*
 * Lists the files of one directory that match a mask, with size, type and modification date, and
 * reports the selection as file names. ShowDirectory rebuilds the whole model on each call; the
 * selection methods then work on rows, with column 0 holding the name. Column widths are kept as
 * counts of the letter X and turned into pixels again whenever the view is resized.
 */
#include "apps/ui/FileListView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <algorithm>

#include "apps/FileList.h"
#include "apps/Texts.h"
#include "apps/ui/QtText.h"

namespace apps::ui {

TFileListView::TFileListView(QWidget* parent) : QTreeView(parent), fModel(new QStandardItemModel(this)) {
  setModel(fModel);
  fModel->setHorizontalHeaderLabels({Tr("Name"), Tr("Size"), Tr("Type"), Tr("Date modified")});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  // Must follow setModel(), which gives the view a new selection model. The signal is also emitted
  // for selections made by code, such as SelectRow or SelectAllEntries.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { emit selectionChangedByUser(); });
}

void TFileListView::ShowDirectory(const QString& dir, const QString& mask) {
  // Removing selected rows would report selection changes halfway through the rebuild. With them
  // blocked, the caller has to refresh whatever depends on the selection, as
  // TMainWindowBase::ShowFiles does.
  const QSignalBlocker blocker(selectionModel());
  fDir = dir;
  fModel->removeRows(0, fModel->rowCount());
  const std::vector<std::string> names = ListMatchingFiles(S(dir), S(mask));
  const QLocale locale;
  const QMimeDatabase mimes;
  fModel->setRowCount(static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int row = static_cast<int>(i);
    const QString name = Q(names[i]);
    const QFileInfo info(dir + QLatin1Char('/') + name);
    auto* nameItem = new QStandardItem(name);
    auto* sizeItem = new QStandardItem(
        Q(FormatByteSize(static_cast<std::uint64_t>(info.size()), TByteUnits::buBinary)));
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // MatchExtension judges the type by the file name alone, so no file is opened and long lists
    // stay quick.
    auto* typeItem = new QStandardItem(mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment());
    auto* dateItem = new QStandardItem(locale.toString(info.lastModified(), QLocale::ShortFormat));
    fModel->setItem(row, 0, nameItem);
    fModel->setItem(row, 1, sizeItem);
    fModel->setItem(row, 2, typeItem);
    fModel->setItem(row, 3, dateItem);
  }
  ApplyColumnWidths();
}

int TFileListView::Count() const { return fModel->rowCount(); }

// Counts rows selected in all columns, so one file counts once and not four times.
int TFileListView::SelectedCount() const {
  return static_cast<int>(selectionModel()->selectedRows().size());
}

// With row 5 selected first and row 2 second, the names come back as row 2, row 5.
QStringList TFileListView::SelectedNames() const {
  // selectedRows() comes in the order of selecting; the command wants list order.
  QModelIndexList rows = selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList names;
  // selectedRows() gives indexes of column 0, whose text is the file name.
  for (const QModelIndex& index : rows) names << index.data().toString();
  return names;
}

QString TFileListView::NameAt(int row) const { return fModel->index(row, 0).data().toString(); }

// A row outside the list gives an invalid index and leaves the selection untouched. The Rows flag
// selects all columns, which selectedRows() needs to count the row.
void TFileListView::SelectRow(int row) {
  const QModelIndex index = fModel->index(row, 0);
  if (!index.isValid()) return;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
}

void TFileListView::SelectAllEntries() { selectAll(); }

void TFileListView::DeselectAll() { clearSelection(); }

// nameMinus is the number of letter widths the name column leaves free for the rest of the view.
// The values are stored because each resize applies them again.
void TFileListView::SetColumnWidthsInX(int nameMinus, int size, int type, int date) {
  fNameMinus = nameMinus;
  fDetailWidths[0] = size;
  fDetailWidths[1] = type;
  fDetailWidths[2] = date;
  ApplyColumnWidths();
}

void TFileListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  ApplyColumnWidths();
}

void TFileListView::ApplyColumnWidths() {
  // The minimum of 1 keeps the division below valid. With an X of 10 pixels and fNameMinus 40, a
  // viewport of 600 gives 60 - 40 = 20 letters or 200 pixels; one of 450 gives 5, raised to 8, so
  // 80 pixels.
  const int x = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('X')));
  // At least a few letters for the names when the list is narrow.
  const int nameColumns = std::max(8, viewport()->width() / x - fNameMinus);
  setColumnWidth(0, nameColumns * x);
  for (int i = 0; i < 3; ++i) setColumnWidth(i + 1, fDetailWidths[i] * x);
}

}  // namespace apps::ui
