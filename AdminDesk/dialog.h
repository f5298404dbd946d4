#pragma once
// The login dialog of the start-up.
#include <QDialog>

namespace Ui {
class Dialog;
}

class Dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog(QWidget* parent = nullptr);
  ~Dialog() override;
  QString getLogin() const;
  QString getPassword() const;
  void setFileds();

  Ui::Dialog* ui;

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();
};

// Title bar with the title only: no close button, no system menu.
void SetStartupDialogFlags(QDialog* dialog);
