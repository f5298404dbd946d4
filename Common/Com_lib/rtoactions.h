#pragma once
// Every action received, by object type. Owns its actions: a new list for a type
// replaces (and frees) the old one of that type.
#include <QList>

class RTOAction;

class RTOActions {
 public:
  RTOActions() = default;
  ~RTOActions();
  RTOActions(const RTOActions&) = delete;
  RTOActions& operator=(const RTOActions&) = delete;

  void AddAction(RTOAction* a);
  // Frees the actions of that type (also from the last GetActions result) before a new
  // list of the type is added.
  void RemoveActionsOfType(int rtoType);
  // The actions of one type in arrival order; the next call overwrites the returned list.
  QList<RTOAction*>* GetActions(int rtoType);

  QList<RTOAction*> m_rtoActionListAll;
  QList<RTOAction*> m_rtoActionListForType;
};
