#pragma once
// Which controllers the server cannot reach: no alarm can come from their objects, so the
// operator must see it. The window shows Text() while it is not empty.
#include <QString>
#include <set>

class ControllerLinks {
 public:
  // The server's report on controller `serial`; true when it changes what is known.
  bool Report(int serial, bool up);
  // The connection to the server is gone: what the server reports after the next login
  // holds (it reports every link that is down to a new subscriber).
  void Forget() { m_down.clear(); }
  bool AnyDown() const { return !m_down.empty(); }
  // "Нет связи с БЦП: 101, 102", or empty while every link is up.
  QString Text() const;

 private:
  std::set<int> m_down;
};
