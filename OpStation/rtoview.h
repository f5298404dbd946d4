#pragma once
// The state board: how many objects of the workstation stand in each of six states.
#include <QHash>
#include <QLabel>
#include <QString>

struct StateString {
  QString* StateStr;
  int stateID;
  int NumObjectInState;
};

class RTOView : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kRows = 6;

  explicit RTOView(QWidget* parent);
  ~RTOView() override;

  void CreateStates();  // the rows and the label's look
  void ClearCounts();
  // Moves one object from the row of oldStateID (if any) to the row of newStateID (if
  // any); -1 stands for "no state yet". Only changed counts, no recount of all objects.
  void MoveObject(int oldStateID, int newStateID);
  int Count(int stateID) const;  // -1 when no row has the id
  // How many of the objects counted under each state id show a state that is not current
  // (their controller does not answer): told beside each count, in grey, with a line that
  // says what the grey number means, from the next UpdateView on.
  void SetNotCurrent(const QHash<int, int>& countByStateID) { m_notCurrent = countByStateID; }
  int NotCurrent(int stateID) const { return m_notCurrent.value(stateID); }
  void UpdateView();

  StateString m_stateStrings[kRows];

 protected:
  void mousePressEvent(QMouseEvent*) override {}

 private:
  int RowOf(int stateID) const;

  QHash<int, int> m_notCurrent;
};
