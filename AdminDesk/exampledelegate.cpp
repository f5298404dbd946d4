/*
 * Edits cells through a QLineEdit started from the shown text. Only columns 2 and up are loaded
 * from and written back to the model.
 */
#include "exampledelegate.h"

#include <QLineEdit>

QWidget* ExampleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setText(index.data(Qt::DisplayRole).toString());
  return editor;
}

void ExampleDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  // In columns 0 and 1 the editor keeps the display text set by createEditor.
  if (line && index.column() >= 2) line->setText(index.data(Qt::EditRole).toString());
}

void ExampleDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line && index.column() >= 2) model->setData(index, line->text());
}
