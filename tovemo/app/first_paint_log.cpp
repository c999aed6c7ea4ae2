/*
 * Measures the age and the processor time of the process, and logs them at the first idle call
 * that finds the frame visible. The static functions use no object state, so they also serve
 * callers that have no frame yet.
 */
#include "first_paint_log.h"

#include "app_log.h"

namespace tovemo {

long FirstPaintLog::SinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER start, end;
  start.LowPart = created.dwLowDateTime;
  start.HighPart = created.dwHighDateTime;
  end.LowPart = now.dwLowDateTime;
  end.HighPart = now.dwHighDateTime;
  // FILETIME counts units of 100 ns, so 10000 make a millisecond: a difference of 25000000 gives
  // 2500. The system clock can be set back, and the unsigned subtraction would then wrap, hence
  // the -1.
  return end.QuadPart < start.QuadPart ? -1 : static_cast<long>((end.QuadPart - start.QuadPart) / 10000);
}

namespace {

long Milliseconds(const FILETIME& kernel, const FILETIME& user) {
  ULARGE_INTEGER k, u;
  k.LowPart = kernel.dwLowDateTime;
  k.HighPart = kernel.dwHighDateTime;
  u.LowPart = user.dwLowDateTime;
  u.HighPart = user.dwHighDateTime;
  return static_cast<long>((k.QuadPart + u.QuadPart) / 10000);
}

}  // namespace

long FirstPaintLog::ProcessorTime() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  return Milliseconds(kernel, user);
}

long FirstPaintLog::ThreadProcessorTime() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return -1;
  return Milliseconds(kernel, user);
}

bool FirstPaintLog::OnIdle() {
  if (m_logged || !IsWindow(m_frame) || !IsWindowVisible(m_frame)) return false;
  // Set before the log level is tested, so Logged() means that the moment was reached, not that a
  // line was written.
  m_logged = true;
  if (AppLogOn(kLogDebug)) {
    KEL_LogPrint("main frame: painted %ld ms after the process started (%ld ms of processor time, %ld ms of it on the main thread)",
                 SinceProcessStart(), ProcessorTime(), ThreadProcessorTime());
  }
  return false;
}

}  // namespace tovemo
