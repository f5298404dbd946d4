#pragma once
// The login dialog: login and password of the operator, and a result line for the
// outcome of the previous attempt.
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

  QString GetLogin() const;
  void SetIP();  // the address comes from armconf.dat: the field is hidden
  void SetLabel(const QString& text);

 protected:
  // A password typed for an earlier showing never waits in the field.
  void showEvent(QShowEvent* event) override;

 private:
  Ui::StartDialog* ui;
};
