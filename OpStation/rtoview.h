#pragma once
// The state board: how many objects of the workstation stand in each of six states.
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
  void UpdateView();

  StateString m_stateStrings[kRows];

 protected:
  void mousePressEvent(QMouseEvent*) override {}

 private:
  int RowOf(int stateID) const;
};
