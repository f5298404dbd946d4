/*
 * Builds one key button for each KBDCode entry of a server reply and lists each code with its
 * description. A left-button press on a key emits that code for sending, and the exit button hides
 * the window.
 */
#include "democontrolform.h"

#include <QDebug>
#include <QMouseEvent>

#include "consolejson.h"
#include "ui_democontrolform.h"

DemoControlForm::DemoControlForm(QWidget* parent) : QWidget(parent), ui(new Ui::DemoControlForm) {
  ui->setupUi(this);
  hbox = new QHBoxLayout(ui->groupBox);
}

DemoControlForm::~DemoControlForm() { delete ui; }

void DemoControlForm::remove(QLayout* layout) {
  // Takes items from the front until none are left, descending into nested layouts and deleting
  // each widget. The button list is cleared because its buttons are now deleted.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QLayout* inner = item->layout()) remove(inner);
    delete item->widget();
    delete item;
  }
  mButtons.clear();
}

void DemoControlForm::CreateButtons(const Json::Value& reply) {
  remove(hbox);
  ui->listWidget->clear();
  JsonFrame::ForEachEntry(JsonFrame::Member(reply, "KbdDescription"), [this](const Json::Value& entry) {
    const std::string code = JsonFrame::GetString(entry, "KBDCode");
    // An entry without a code gets neither a button nor a list line.
    if (code.empty()) return;
    const QString description = QString::fromStdString(JsonFrame::GetString(entry, "KbdDescription"));
    // The "&" prefix makes the code's first character the button's keyboard mnemonic: code "5"
    // gives Alt+5.
    auto* button = new MyButton1("&" + QString::fromStdString(code), code, ui->groupBox);
    button->setToolTip(description);
    mButtons.append(button);
    hbox->addWidget(button, 1);
    button->installEventFilter(this);
    ui->listWidget->addItem(QString::fromStdString(code) + " -  " + description);
  });
}

void DemoControlForm::SendCommand(const QString& code) { emit SendDemoCode(code.toStdString()); }

bool DemoControlForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QMouseEvent*>(event);
  // Only a press with the left button alone sends a code; left and right together send nothing.
  const bool leftAlone = press->buttons() == Qt::LeftButton;
  if (press->buttons() == Qt::RightButton) qDebug() << "demo key: right button";
  for (MyButton1* button : mButtons) {
    if (button == watched && !button->code.empty() && leftAlone) SendCommand(QString::fromStdString(button->code));
  }
  return true;  // the key button itself never sees the press
}

void DemoControlForm::on_pushButton_clicked() {
  emit HideControlForm();
  hide();
}
