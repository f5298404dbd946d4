#pragma once
// The console's top-level window: the main form scrolls inside it, and the problem band,
// while shown, lies across its top above the part of the form in view, so that it stays in
// sight wherever the form is scrolled to and covers none of it.
#include <QScrollArea>

class ProblemBand;

class BandedScrollArea : public QScrollArea {
 public:
  explicit BandedScrollArea(ProblemBand* band);
  // Lays the band out again after it was shown, hidden or given other texts.
  void PlaceBand();
  // The height the band takes from the window: 0 while it is hidden.
  int BandHeight() const { return mBandHeight; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ProblemBand* mBand;
  int mBandHeight = 0;
};
