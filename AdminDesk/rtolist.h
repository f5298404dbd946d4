#pragma once
// The console's window that lists the server's objects.
#include <QDialog>

#include "rtotablemodel.h"

namespace Ui {
class RtoList;
}

class RtoList : public QDialog {
  Q_OBJECT

 public:
  explicit RtoList(QWidget* parent = nullptr);
  ~RtoList() override;
  void timerStart();
  void ClearFields();
  void SetFields(int all, int load);
  void clearList();
  // Every column as wide as its texts, so that no object name is cut off.
  void FitColumns();
  RtoTableModel* Getmodel() { return model; }

  Ui::RtoList* ui;
  RtoTableModel* model = nullptr;

 private slots:
  void on_pushButton_clicked();
};
