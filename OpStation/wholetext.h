#pragma once
// Keeps the word-wrapped text of a label of fixed height whole: drawn in the label's own
// font size, or smaller down to a least size where it would not fit (a long object name
// wraps into more lines), at every width the label takes; so its last line always shows.
#include <QObject>
#include <QString>

class QLabel;

class WholeText : public QObject {
 public:
  WholeText(QLabel* label, int leastPoints);  // a child of the label; word wrap is set
  void SetText(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();

  QLabel* m_label;
  int m_points;  // the label's own size
  int m_leastPoints;
};
