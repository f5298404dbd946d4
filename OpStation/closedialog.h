#pragma once
// The close dialog: a change of user (login and password of the new operator) or the exit,
// which needs the administrator's password.
#include <QDialog>
#include <QString>

namespace Ui {
class CloseDialog;
}

class CloseDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CloseDialog(QWidget* parent = nullptr);
  ~CloseDialog() override;

  bool IsExit() const;
  QString GetLogin() const;
  QString GetPassw() const;
  void SetLabel(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void on_radioButtonExit_clicked(bool checked);
  void on_radioButtonAuth_clicked(bool checked);

 private:
  Ui::CloseDialog* ui;
};
