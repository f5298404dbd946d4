#pragma once
// The status bar's line of the controllers the server cannot reach: it takes the width it
// is given and never widens the window; what does not fit is counted ("… (всего 40)"), and
// the whole list is its tooltip.
#include <QLabel>

class ControllerLinks;

class LinksStatusLabel : public QLabel {
 public:
  LinksStatusLabel(const ControllerLinks& links, QWidget* parent);
  // The links changed: the text, the tooltip and whether it is shown.
  void Refresh();
  // The width of its shortest text (how many are down, or the whole text when shorter);
  // 0 while every link is up.
  int LeastWidth();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitText();

  const ControllerLinks& m_links;
};
