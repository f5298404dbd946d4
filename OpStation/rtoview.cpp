/*
 * Counts the objects in each of the six board rows and writes them into the label as rich text.
 * CreateStates sets up the rows and the label's look. MoveObject shifts one object between rows
 * when its state changes. SetNotCurrent supplies the grey side counts. Nothing is redrawn until
 * UpdateView rebuilds the whole text from the counts.
 */
#include "rtoview.h"

namespace {

struct BoardRow {
  const char* caption;
  int stateID;
};
const BoardRow kBoardRows[RTOView::kRows] = {
    {"Пожар", 4}, {"Тревога", 260}, {"Неисправность", 2}, {"На охране", 257}, {"Готов", 258}, {"Не готов", 259},
};
// Of a row's count, how many objects have no current state: grey, in parentheses, and a
// line below the rows that says so.
const char* const kNotCurrentCount = " <span style=\"color: rgb(110, 110, 110);\">(%1)</span>";
const char* const kNotCurrentNote =
    "</p><br><span style=\"font-size: 9pt; color: rgb(90, 90, 90);\">(…) из них без связи с БЦП</span>";

}  // namespace

RTOView::RTOView(QWidget* parent) : QLabel(parent) {
  // Until CreateStates runs, the rows have no caption, and UpdateView shows an empty caption for
  // each.
  for (StateString& s : m_stateStrings) s = StateString{nullptr, 0, 0};
}

RTOView::~RTOView() {
  for (StateString& s : m_stateStrings) delete s.StateStr;
}

void RTOView::CreateStates() {
  for (int i = 0; i < kRows; ++i) {
    // The old caption is deleted first, so a second call replaces the captions without leaking
    // them.
    delete m_stateStrings[i].StateStr;
    m_stateStrings[i] = StateString{new QString(QString::fromUtf8(kBoardRows[i].caption)), kBoardRows[i].stateID, 0};
  }
  setObjectName("label_States");
  QFont f = font();
  f.setPointSize(14);
  setFont(f);
  setTextFormat(Qt::RichText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setMidLineWidth(3);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  setMinimumSize(256, 167);
}

void RTOView::ClearCounts() {
  for (StateString& s : m_stateStrings) s.NumObjectInState = 0;
}

// Returns the first row holding the id, or -1 when no row holds it; -1 also covers "no state yet".
int RTOView::RowOf(int stateID) const {
  for (int i = 0; i < kRows; ++i)
    if (m_stateStrings[i].stateID == stateID) return i;
  return -1;
}

void RTOView::MoveObject(int oldStateID, int newStateID) {
  const int from = RowOf(oldStateID), to = RowOf(newStateID);
  // Nothing changes when both ids fall in the same row or neither id is on the board. For example,
  // MoveObject(-1, 260) only adds one to the row of 260.
  if (from == to) return;
  if (from >= 0) --m_stateStrings[from].NumObjectInState;
  if (to >= 0) ++m_stateStrings[to].NumObjectInState;
}

int RTOView::Count(int stateID) const {
  const int row = RowOf(stateID);
  return row < 0 ? -1 : m_stateStrings[row].NumObjectInState;
}

void RTOView::UpdateView() {
  QString text;
  bool anyNotCurrent = false;
  for (int i = 0; i < kRows; ++i) {
    const QString caption = m_stateStrings[i].StateStr ? *m_stateStrings[i].StateStr : QString();
    text += caption + ": " + QString::number(m_stateStrings[i].NumObjectInState);
    // QHash::value gives 0 for an id absent from the map, so that row gets no grey count.
    const int notCurrent = m_notCurrent.value(m_stateStrings[i].stateID);
    if (notCurrent > 0) text += QString(kNotCurrentCount).arg(notCurrent);
    anyNotCurrent = anyNotCurrent || notCurrent > 0;
    // Rows are separated by breaks, with none after the last row, so the note comes straight after
    // it.
    if (i < kRows - 1) text += "</p><br>";
  }
  // The note explaining the grey numbers is added once, and only when some row showed one.
  if (anyNotCurrent) text += kNotCurrentNote;
  setText(text);
}
