#pragma once
// The band across the top of the console's window that tells the server's problem lines
// without stopping the work: red while a fault is among them, green when only ends of faults
// are left to tell; the latest line, how many came, a button to the server log and one that
// acknowledges them. Long texts are cut at a word to a few lines, ending in "…"; the whole
// line is in the tool tip and in the server log.
#include <QFrame>

class QLabel;
class QPushButton;
class ProblemNotice;

class ProblemBand : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kHeadingLines = 2;
  static constexpr int kTextLines = 3;

  explicit ProblemBand(QWidget* parent = nullptr);
  // Shown while the notice has something pending, hidden otherwise.
  void Show(const ProblemNotice& notice);
  // Lays the texts out for the band at `width`; the height the band then needs.
  int FitTo(int width);

  QLabel* heading;
  QLabel* text;
  QPushButton* openLog;
  QPushButton* acknowledge;

 signals:
  void openLogPressed();
  void acknowledgePressed();

 private:
  int TextWidth(int width) const;

  QString mHeading;
  QString mText;
};

// `text` in lines no wider than `width` (broken at words where it can), at most `maxLines`
// of them; what does not fit ends the last line in "…".
QString TextInLines(const QString& text, const QFont& font, int width, int maxLines);
