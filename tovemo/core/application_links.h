// What the shell's shared pieces need of the one application object: the
// repository it opened and the application window (the main frame). The
// application publishes both as it starts and withdraws them as it tears
// down; the listener mixin and the progress sinks read them. Safe from any
// thread.
#pragma once

#include <windows.h>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "repos/repository.h"

namespace tovemo {

class ApplicationLinks {
 public:
  // Null withdraws; the links hold their own reference.
  static void SetRepository(repos::IRepository* repository);
  static kel::InterfacePtr<repos::IRepository> Repository();

  static void SetApplicationWindow(HWND window);
  static HWND ApplicationWindow();
};

}  // namespace tovemo
