// Logs, once, how long the program took from its process start to a main
// frame with nothing left to paint: the loop's first idle moment while the
// frame is visible (every posted message and every paint of the frame and
// its children has been handled by then), with the processor time of the
// process and of the main thread by then. Only with the "tovemo" log
// module at level 4; the start-up benchmark reads the line.
#pragma once

#include <windows.h>

#include "winkit/message_loop.h"

namespace tovemo {

class FirstPaintLog : public winkit::IdleHandler {
 public:
  explicit FirstPaintLog(HWND frame) : m_frame(frame) {}
  bool OnIdle() override;
  bool Logged() const { return m_logged; }

  // Milliseconds since this process was created, or -1.
  static long SinceProcessStart();
  // Milliseconds of processor time (user and kernel) this process has used.
  static long ProcessorTime();
  // The same for the calling thread alone, or -1. On the main thread, the
  // time since the process start less this is the time it spent waiting.
  static long ThreadProcessorTime();

 private:
  HWND m_frame;
  bool m_logged = false;
};

}  // namespace tovemo
