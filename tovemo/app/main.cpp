// tovemo.exe: the main program. Nothing may leave the entry point as an
// exception (that would end the process without a word).
#include <windows.h>

#include "program_entry.h"
#include "winkit/window_boundary.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showState) {
  try {
    return tovemo::ProgramEntry(showState);
  } catch (...) {
    // The framework and its log are gone by now.
    winkit::ReportCaughtFailure(L"tovemo: the program");
    return 1;
  }
}
