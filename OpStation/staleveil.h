#pragma once
// A grey veil with a caption over a widget whose states are not up to date (the plan and
// the state board while the server connection is lost and until the states are reloaded).
// It follows the size of the widget it covers; clicks go through to that widget.
#include <QString>
#include <QWidget>

class StaleVeil : public QWidget {
  Q_OBJECT

 public:
  // The caption stands at the top, or at the bottom (`atBottom`) where the top holds what
  // matters most.
  StaleVeil(QWidget* covered, const QString& caption, bool atBottom = false);
  QString Caption() const { return m_caption; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_caption;
  bool m_atBottom;
};
