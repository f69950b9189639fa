#pragma once

#include <QStringList>
#include <QTreeView>

class QStandardItemModel;

namespace apps::ui {

// The file list of the main windows: the files of one directory that match a
// mask (letter case ignored), sorted by the same name order the headless programs
// use, several selectable, whole rows. A name column and three detail columns
// (size, type, date modified) sized in widths of the letter X.
class TFileListView : public QTreeView {
  Q_OBJECT
public:
  explicit TFileListView(QWidget* parent = nullptr);

  // Lists the matching files of `dir`; an unreadable or missing directory gives
  // an empty list.
  void ShowDirectory(const QString& dir, const QString& mask);
  QString Directory() const { return fDir; }
  int Count() const;
  int SelectedCount() const;
  // Names of the selected entries in list order.
  QStringList SelectedNames() const;
  QString NameAt(int row) const;
  void SelectRow(int row);
  void SelectAllEntries();
  void DeselectAll();
  // The name column gets the list width in X widths minus `nameMinus`, the detail
  // columns the given numbers of X widths.
  void SetColumnWidthsInX(int nameMinus, int size, int type, int date);

signals:
  // The selection changed by a click, a key or a selection button.
  void selectionChangedByUser();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ApplyColumnWidths();

  QStandardItemModel* fModel;
  QString fDir;
  int fNameMinus = 46;
  int fDetailWidths[3] = {12, 12, 18};
};

}  // namespace apps::ui
