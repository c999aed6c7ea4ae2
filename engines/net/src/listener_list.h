// The node's listeners. A report runs under the list's monitor, so when
// Remove or Close returns on another thread no call to that listener is
// running, and none follows.
#pragma once

#include <functional>
#include <vector>

#include "monitor.h"
#include "net/node.h"

namespace net {

class ListenerList {
 public:
  ListenerList() = default;
  ~ListenerList() { Close(); }
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  // A listener already in the list is not added twice. False once closed.
  bool Add(INodeListener* listener);
  // False when the listener is not in the list.
  bool Remove(INodeListener* listener);
  // Drops every listener; later reports go nowhere.
  void Close();
  // Calls `report` for every listener; the listeners' failures are ignored.
  void Report(const std::function<void(INodeListener*)>& report);

 private:
  Monitor m_monitor;
  std::vector<INodeListener*> m_listeners;  // one reference each
  bool m_closed = false;
};

}  // namespace net
