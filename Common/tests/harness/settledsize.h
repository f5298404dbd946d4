#pragma once
// Reading a window's geometry in a test without a guess of how long its layouts take.
#include <QCoreApplication>
#include <QSize>
#include <QWidget>

// A resize, a new text or a new selection sets off a chain of posted layout requests, one
// level of nested widgets a round, which a loaded machine may not finish within a short
// wait: the rounds are run out here.
inline void LayoutsSettled() {
  for (int round = 0; round < 16; ++round) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
  }
}

inline void ResizeSettled(QWidget& window, const QSize& size) {
  window.resize(size);
  LayoutsSettled();
}
