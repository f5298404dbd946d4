#pragma once
// The login dialog: server address and administrator password.
#include <QString>

#include "startdialogbase.h"

namespace Ui {
class StartDialog;
}

class StartDialog : public StartDialogBase {
  Q_OBJECT

 public:
  explicit StartDialog(QWidget* parent = nullptr);
  ~StartDialog() override;

  void SetIP(const QString& ip);
  void SetLabelRes(const QString& text);
  bool ConnectToServer() const;

  Ui::StartDialog* ui;

 protected:
  // Shown before the main window: in the middle of the screen, not at its corner.
  void showEvent(QShowEvent* event) override;
};
