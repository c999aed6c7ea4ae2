// A framework monitor owned by its holder, with a scoped hold and timed
// waits; the node's threads share their state under one.
#pragma once

#include "kelhelpers/errors.h"

namespace net {

class Monitor {
 public:
  Monitor() : m_monitor(KEL_MonitorCreate()) {
    if (!m_monitor) KEL::ThrowBadAlloc();
  }
  ~Monitor() { KEL_MonitorDestroy(m_monitor); }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void Enter() { KEL_MonitorEnter(m_monitor); }
  void Exit() { KEL_MonitorExit(m_monitor); }
  // Only while held; may wake early.
  void Wait(uint32 milliseconds) { KEL_MonitorWait(m_monitor, KEL_MillisecondsToInterval(milliseconds)); }
  void NotifyAll() { KEL_MonitorNotifyAll(m_monitor); }

  class Hold {
   public:
    explicit Hold(Monitor& monitor) : m_monitor(monitor) { m_monitor.Enter(); }
    ~Hold() { m_monitor.Exit(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    Monitor& m_monitor;
  };

 private:
  KEL_Monitor* m_monitor;
};

}  // namespace net
