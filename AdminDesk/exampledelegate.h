#pragma once
// The controller table's delegate; the table opens no editor, so it never changes a cell.
#include <QItemDelegate>

class ExampleDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  using QItemDelegate::QItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
