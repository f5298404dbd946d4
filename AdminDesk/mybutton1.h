#pragma once
// A key code button of the demo control window.
#include <QPushButton>
#include <string>

class MyButton1 : public QPushButton {
  Q_OBJECT

 public:
  MyButton1(const QString& caption, const std::string& keyCode, QWidget* parent = nullptr)
      : QPushButton(caption, parent), code(keyCode) {}

  std::string code;
};
