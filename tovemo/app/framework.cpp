/*
 * Starts the framework and registers modules from the program folder by way of the directory
 * service and the component registrar. StartFramework calls RegisterProgramModule, which gets its
 * folder from DirectoryFile.
 */
#include "framework.h"

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"

namespace tovemo {

kelcore::InterfacePtr<qvIFile> DirectoryFile(const char* key) {
  kelcore::InterfacePtr<qvIProperties> directory;
  KEL::ServiceByContract("@core/file/directory_service;1", directory.Receive());
  kelcore::InterfacePtr<qvIFile> file;
  KEL::CheckResult(KEL::CheckedDeref(directory.Get())->Get(key, qvIFile::kIID, file.ReceiveVoid()));
  KEL::CheckedDeref(file.Get());
  return file;
}

void RegisterProgramModule(const char* fileName) {
  kelcore::InterfacePtr<qvIFile> folder = DirectoryFile("CurProcD");
  kelcore::InterfacePtr<qvIFile> file;
  // The name is appended to a clone, so `folder` keeps the plain folder path.
  KEL::CheckResult(folder->Clone(file.Receive()));
  KEL::CheckedDeref(file.Get());
  qvStringContainer name;
  KEL::CheckResult(KEL_StringAlloc(&name, fileName, KEL_STRING_MEASURE, 0));
  // The result is kept until the string is freed, because CheckResult throws and would skip
  // KEL_StringFree.
  const qvresult appended = file->AppendNative(&name);
  KEL_StringFree(&name);
  KEL::CheckResult(appended);
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  KEL::CheckResult(KEL_GetRegistrar(registrar.Receive()));
  KEL::CheckResult(KEL::CheckedDeref(registrar.Get())->AutoRegister(file.Get()));
}

qvIServiceManager* StartFramework() {
  qvIServiceManager* services = nullptr;
  KEL::CheckResult(KEL_Init(&services, nullptr, nullptr, nullptr, 0));
  try {
    static const char* const kModules[] = {"kelaux.dll"};
    for (const char* name : kModules) RegisterProgramModule(name);
  } catch (...) {
    // The failure is reduced to its code before the shutdown. The caller has no service manager to
    // shut down when this function throws.
    const qvresult failure = KEL::ResultFromException();
    KEL_Shutdown(services);
    KEL::ThrowComError(failure);
  }
  return services;
}

}  // namespace tovemo
