#pragma once
// The window of demo keys: one button per key code of the server's demo site.
#include <QHBoxLayout>
#include <QList>
#include <QWidget>
#include <json/json.h>
#include <string>

#include "mybutton1.h"

namespace Ui {
class DemoControlForm;
}

class DemoControlForm : public QWidget {
  Q_OBJECT

 public:
  explicit DemoControlForm(QWidget* parent = nullptr);
  ~DemoControlForm() override;
  void CreateButtons(const Json::Value& reply);
  void remove(QLayout* layout);
  void SendCommand(const QString& code);
  bool eventFilter(QObject* watched, QEvent* event) override;

  QHBoxLayout* hbox;
  QList<MyButton1*> mButtons;
  Ui::DemoControlForm* ui;

 signals:
  void SendDemoCode(std::string code);
  // "Выход" was pressed: the window is hidden.
  void HideControlForm();

 private slots:
  void on_pushButton_clicked();
};
