/*
 * Keeps one reference per listener and calls them in the order they were added. Calls run with the
 * monitor held, so a Remove from another thread waits until a running report is over. Closing is
 * final: later adds are refused and reports do nothing.
 */
#include "listener_list.h"

#include <algorithm>

#include "kelhelpers/errors.h"
#include "net_log.h"

namespace net {

bool ListenerList::Add(INodeListener* listener) {
  Monitor::Hold hold(m_monitor);
  if (m_closed) return false;
  // A second Add succeeds without another reference, so one Remove is enough.
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return true;
  m_listeners.push_back(listener);
  listener->AddRef();
  return true;
}

bool ListenerList::Remove(INodeListener* listener) {
  Monitor::Hold hold(m_monitor);
  auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (found == m_listeners.end()) return false;
  m_listeners.erase(found);
  listener->Release();
  return true;
}

void ListenerList::Close() {
  Monitor::Hold hold(m_monitor);
  m_closed = true;
  std::vector<INodeListener*> listeners;
  // Emptied before the releases, so a Remove made from within one finds nothing to release twice.
  listeners.swap(m_listeners);
  for (INodeListener* listener : listeners) listener->Release();
}

void ListenerList::Report(const std::function<void(INodeListener*)>& report) {
  Monitor::Hold hold(m_monitor);
  if (m_closed) return;
  // A listener may remove itself or another during its call (the monitor
  // lets the same thread in again): each is looked up before it is called.
  std::vector<INodeListener*> snapshot = m_listeners;
  for (INodeListener* listener : snapshot) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) continue;
    // Keeps the listener alive if it removes itself during the call.
    listener->AddRef();
    try {
      report(listener);
    } catch (...) {
      NET_LOG(NET_LOG_WARNING, "net: a listener call failed with 0x%08x",
              static_cast<unsigned>(KEL::ResultFromException()));
    }
    listener->Release();
  }
}

}  // namespace net
