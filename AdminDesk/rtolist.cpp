/*
 * The object list dialog. Its model exists only after timerStart, which is why clearList checks
 * for it. The destructor frees the listed items before the form.
 */
#include "rtolist.h"

#include "ui_rtolist.h"

RtoList::RtoList(QWidget* parent) : QDialog(parent), ui(new Ui::RtoList) { ui->setupUi(this); }

RtoList::~RtoList() {
  clearList();
  delete ui;
}

void RtoList::timerStart() {
  model = new RtoTableModel(this);
  ui->tableView->setModel(model);
  ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ui->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
}

void RtoList::ClearFields() { SetFields(0, 0); }

void RtoList::SetFields(int all, int load) {
  ui->lineEdit_AllRto->setText(QString::number(all));
  ui->lineEdit_LoadRto->setText(QString::number(load));
  // Percent loaded, computed in 64 bits: 3 of 8 gives 37, and a zero total shows 0.
  ui->progressBarLoad->setValue(all > 0 ? static_cast<int>(static_cast<qint64>(load) * 100 / all) : 0);
}

void RtoList::clearList() {
  if (!model) return;
  qDeleteAll(model->list);
  model->list.clear();
}

void RtoList::FitColumns() { ui->tableView->resizeColumnsToContents(); }

void RtoList::on_pushButton_clicked() { hide(); }
