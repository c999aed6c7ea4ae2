/*
 * Keeps one record for the process, created on first use with null pointers.
 */
#include "shell_services.h"

namespace tovemo {

ShellServices& CurrentShell() {
  static ShellServices services;
  return services;
}

}  // namespace tovemo
