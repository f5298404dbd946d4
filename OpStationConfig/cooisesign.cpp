/*
 * Fills the dialog's list from a caller's string list and hands back the chosen entry's text.
 */
#include "cooisesign.h"

#include "dialogseam.h"
#include "ui_cooisesign.h"

ChooiseSign::ChooiseSign(QWidget* parent) : QDialog(parent), ui(new Ui::CooiseSign) {
  ui->setupUi(this);
  RussianOk(ui->buttonBox);
}

ChooiseSign::~ChooiseSign() { delete ui; }

void ChooiseSign::SetSignList(const QStringList* list) {
  ui->listWidget->clear();
  if (list) ui->listWidget->addItems(*list);
}

QString* ChooiseSign::GetSignName() {
  const QList<QListWidgetItem*> selected = ui->listWidget->selectedItems();
  if (selected.isEmpty()) return nullptr;
  m_sName = selected.first()->text();
  // The pointer names a member, so it is valid only while the dialog lives and is overwritten by
  // the next call.
  return &m_sName;
}
