// Holds a re-entrant monitor for a scope; Leave and Enter step out and back
// in around calls that must run without it.
#pragma once

#include "kel/runtime.h"

namespace kelcore {

class MonitorHold {
 public:
  explicit MonitorHold(KEL_Monitor* monitor) : m_monitor(monitor) { Enter(); }
  ~MonitorHold() { Leave(); }
  MonitorHold(const MonitorHold&) = delete;
  MonitorHold& operator=(const MonitorHold&) = delete;

  void Enter() {
    if (!m_held) KEL_MonitorEnter(m_monitor);
    m_held = true;
  }
  void Leave() {
    if (m_held) KEL_MonitorExit(m_monitor);
    m_held = false;
  }

 private:
  KEL_Monitor* m_monitor;
  bool m_held = false;
};

}  // namespace kelcore
