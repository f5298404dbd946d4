#pragma once
// Which controllers the server cannot reach: no alarm can come from their objects, so the
// operator must see it. The window shows Text() while it is not empty, cut to the room it
// has (TextWithin).
#include <QString>
#include <functional>
#include <set>

class ControllerLinks {
 public:
  // The server's report on controller `serial`; true when it changes what is known.
  bool Report(int serial, bool up);
  // The connection to the server is gone: what the server reports after the next login
  // holds (it reports every link that is down to a new subscriber).
  void Forget() { m_down.clear(); }
  bool AnyDown() const { return !m_down.empty(); }
  bool IsDown(int serial) const { return m_down.count(serial) > 0; }
  const std::set<int>& Down() const { return m_down; }
  int DownCount() const { return int(m_down.size()); }
  // "Нет связи с БЦП: 101, 102", or empty while every link is up.
  QString Text() const;
  // Text() when it is at most `room` wide as `widthOf` measures it; else as many serials as
  // fit, followed by how many are down: "Нет связи с БЦП: 101, 102 … (всего 40)".
  QString TextWithin(int room, const std::function<int(const QString&)>& widthOf) const;

 private:
  // The first `shown` serials, with the count after them when some are left out.
  QString TextOf(int shown) const;

  std::set<int> m_down;
};
