#pragma once
// Whether each object id still names the object the workstation loaded at its start: after
// every login the server lists the objects again, and an id may then name another detector
// (a server installed afresh that read its controllers in another order, a registry
// restored from another backup) or none at all (its controller deleted). The icons, the
// plan and what the operator asked for stand for the object loaded; nothing meant for it
// may go to another one.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class RTOObject;

// What makes an object the one it is, as the server's object item tells it.
struct ObjectIdentity {
  QString name;
  int type = 0;
  QString controller;  // the controller's serial number
  QString number;      // controller and detector number ("101 5"); empty for a zone

  static ObjectIdentity Of(const RTOObject& rto);
  // The same object: the same type, controller and number; an object without a number (a
  // zone) is told apart by its name too. A detector renamed is still the same detector.
  bool SameObject(const ObjectIdentity& other) const;
};

class ObjectCheck {
 public:
  // The object as the workstation loaded it: what its icons stand for.
  void Loaded(int rtoID, const ObjectIdentity& identity) { m_loaded.insert(rtoID, identity); }
  // A new list of the objects begins.
  void Begin() { m_listed.clear(); }
  // The server listed the object so; false when the id names another object than the one
  // loaded.
  bool Listed(int rtoID, const ObjectIdentity& identity);
  // The list is complete; `asked`: the ids asked for, of which the server left out those it
  // does not hold. True when what does not match differs from what End last found.
  bool End(const QList<int>& asked);

  // Neither another object nor missing on the server (as far as known).
  bool Matches(int rtoID) const { return !m_changed.contains(rtoID) && !m_missing.contains(rtoID); }
  bool IsMissing(int rtoID) const { return m_missing.contains(rtoID); }
  // The ids, in increasing order.
  QList<int> Changed() const { return Sorted(m_changed); }
  QList<int> Missing() const { return Sorted(m_missing); }

 private:
  static QList<int> Sorted(const QSet<int>& ids);

  QHash<int, ObjectIdentity> m_loaded;
  QSet<int> m_listed;
  QSet<int> m_changed;  // kept up to date as the objects are listed
  QSet<int> m_missing;  // as of the latest complete list
  QSet<int> m_toldChanged, m_toldMissing;
};
