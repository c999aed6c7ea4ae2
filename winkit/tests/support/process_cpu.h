// The processor time this process has used so far (kernel and user, all
// threads), for tests that check a window goes quiet.
#pragma once

#include <windows.h>

namespace testprocess {

inline double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

}  // namespace testprocess
