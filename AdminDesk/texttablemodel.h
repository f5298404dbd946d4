#pragma once
// What the console's three tables share: fixed headings, rows numbered from 1, centred
// read-only texts, and a reset that reloads every attached view.
#include <QAbstractTableModel>
#include <QStringList>

class TextTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TextTableModel(const QStringList& headings, QObject* parent = nullptr);

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void needReset();

  QStringList header_data;

 protected:
  // The text of a cell whose row exists.
  virtual QString cellText(int row, int column) const = 0;
  // Whether the cell can be given to an editor (the view's triggers still decide).
  bool editable = true;
};
