#pragma once
// The login dialog: server address and administrator password.
#include <QDialog>
#include <QString>

namespace Ui {
class StartDialog;
}

class StartDialog : public QDialog {
  Q_OBJECT

 public:
  explicit StartDialog(QWidget* parent = nullptr);
  ~StartDialog() override;

  QString GetIP() const;
  void SetIP(const QString& ip);
  QString GetPassw() const;
  void SetLabelRes(const QString& text);
  bool ConnectToServer() const;

  Ui::StartDialog* ui;

 protected:
  // Shown before the main window: in the middle of the screen, not at its corner.
  void showEvent(QShowEvent* event) override;
};
