// The framework under the main program: start-up with the auxiliary module
// registered from the program folder, and the registration of a module of
// the program folder by file name. Failures are thrown as KEL::ComError.
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"

namespace tovemo {

// KEL_Init, then kelaux.dll from the program folder; on a failure of either
// the framework is shut down again before the failure is thrown.
qvIServiceManager* StartFramework();

// The module `fileName` of the program folder ("CurProcD") through the
// component registrar.
void RegisterProgramModule(const char* fileName);

// The directory-service key `key` as a new file object.
kelcore::InterfacePtr<qvIFile> DirectoryFile(const char* key);

}  // namespace tovemo
