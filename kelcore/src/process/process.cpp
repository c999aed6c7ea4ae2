// qvProcess: runs one program with an argument list. The command line is
// built so the child's C runtime parses each argument back as given (see
// command_line.h); both handles of the child are closed before Run returns.
#include "process/process.h"

#include <windows.h>

#include <new>
#include <string>

#include "components/generic_constructor.h"
#include "kel/file.h"
#include "kel/interface_ptr.h"
#include "process/command_line.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "strings/string_types.h"

namespace kelcore {

namespace {

// Init must succeed before Run: it resolves the path that Run puts first on the command line. A
// blocking Run waits for the child and stores its exit code for GetExitValue; otherwise Run
// returns once the child has started.
class Process final : public qvIProcess {
  KEL_DECL_PLAIN_REFCOUNT(Process)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIProcess>(this));
  }

  KEL_METHOD Init(qvIFile* executable) override {
    if (!executable) return KEL_E_POINTER;
    return Guarded([&] {
      bool isFile = false;
      qvresult rv = executable->IsFile(&isFile);
      if (KEL_FAILED(rv)) return rv;
      if (!isFile) return KEL_E_FAIL;
      String path;
      // A shortcut runs its target.
      if (KEL_FAILED(executable->GetNativeTarget(path.Ptr())) || path.IsEmpty()) {
        rv = executable->GetNativePath(path.Ptr());
        if (KEL_FAILED(rv)) return rv;
      }
      m_path.assign(path.Data(), path.Length());
      // Set last, because Run takes a non-null m_executable as the sign that m_path is filled.
      m_executable = InterfacePtr<qvIFile>(executable);
      return KEL_OK;
    });
  }

  KEL_METHOD AttachToProcess(uint32) override { return KEL_E_NOTIMPL; }
  // The child's handle is not kept, so there is nothing to end.
  KEL_METHOD Kill() override { return KEL_OK; }

  KEL_METHOD Run(bool blocking, const char** args, uint32 count, uint32* pid) override {
    if (!m_executable) return KEL_E_NOT_INITIALIZED;
    if (count && !args) return KEL_E_INVALIDARG;
    // All arguments are checked before anything is launched, since AppendArgument reads through
    // each pointer.
    for (uint32 i = 0; i < count; ++i) {
      if (!args[i]) return KEL_E_INVALIDARG;
    }
    std::string line;
    // Run is not wrapped in Guarded as Init is, so running out of memory is turned into a result
    // here.
    try {
      AppendArgument(line, m_path.c_str());
      for (uint32 i = 0; i < count; ++i) AppendArgument(line, args[i]);
    } catch (const std::bad_alloc&) {
      return KEL_E_FILE_LAUNCH_FAILED;
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    // With no application name, Windows takes the program from the start of the line, so
    // AppendArgument's quotes around a path with spaces matter. The parameter is a non-const
    // pointer, hence &line[0]. FALSE keeps the child from inheriting handles.
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
      return KEL_E_FILE_LAUNCH_FAILED;
    CloseHandle(child.hThread);
    if (pid) *pid = child.dwProcessId;

    qvresult rv = KEL_OK;
    // The child is already running, so a failure from here on returns KEL_E_FAIL with pid filled
    // in and m_exitValue unchanged.
    if (blocking) {
      DWORD code = 0;
      if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0)
        rv = KEL_E_FAIL;
      else if (!GetExitCodeProcess(child.hProcess, &code))
        rv = KEL_E_FAIL;
      else
        m_exitValue = static_cast<int32>(code);
    }
    // Closing the handle does not end the child; after a non-blocking Run it goes on by itself.
    CloseHandle(child.hProcess);
    return rv;
  }

  KEL_METHOD GetLocation(qvIFile**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetProcessID(uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetProcessName(char**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetSignature(uint32*) override { return KEL_E_NOTIMPL; }

  KEL_METHOD GetExitValue(int32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_exitValue;
    return KEL_OK;
  }

 private:
  ~Process() = default;

  InterfacePtr<qvIFile> m_executable;
  // Stays -1 until a blocking Run has read an exit code; a non-blocking Run leaves the earlier
  // value.
  int32 m_exitValue = -1;
  std::string m_path;  // native
};

}  // namespace

qvresult __cdecl ProcessConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<Process>(outer, iid, out);
}

}  // namespace kelcore
