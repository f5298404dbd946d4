#pragma once
// A window test in the font of an X display (9 points) instead of the offscreen platform's
// own (12 points), where widths of texts decide what is seen.
#include <QApplication>
#include <QFont>

// The application's font of `points` for as long as it lives.
class ApplicationFontSize {
 public:
  explicit ApplicationFontSize(int points) {
    QFont font = m_before;
    font.setPointSize(points);
    QApplication::setFont(font);
  }
  ~ApplicationFontSize() { QApplication::setFont(m_before); }

 private:
  const QFont m_before = QApplication::font();
};

constexpr int kDisplayFontPoints = 9;
