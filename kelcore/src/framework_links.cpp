// The links from the component manager to the directory service, the
// category manager and the observer service. Until those services exist in
// the library, directory keys are answered from the program folder as the
// directory service answers them, categories read as empty and notices go
// nowhere.
#include "framework_links.h"

#include <windows.h>

#include <cstring>

#include "kel/file.h"
#include "snapshot_enumerator.h"
#include "string_types.h"

namespace kel {

namespace {
// The folder of the running program.
qvresult ProgramFolder(qvILocalFile** out) {
  char path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return KEL_E_FAIL;
  char* slash = strrchr(path, '\\');
  if (slash) *slash = 0;
  String folder(path);
  return KEL_NewNativeFile(folder.Ptr(), 0, out);
}

qvresult Append(qvILocalFile* file, const char* name) {
  String text(name);
  return file->AppendNative(text.Ptr());
}
}  // namespace

qvresult GetDirectoryFile(const char* key, qvIFile** out) {
  if (!key || !out) return KEL_E_POINTER;
  *out = nullptr;
  const bool program = !strcmp(key, "XCurProcD") || !strcmp(key, "CurProcD") || !strcmp(key, "VytD");
  const bool components = !strcmp(key, "ComsD") || !strcmp(key, "VytComsD");
  const bool registry = !strcmp(key, "ComRegF");
  if (!program && !components && !registry) return KEL_E_FAIL;
  qvILocalFile* file = nullptr;
  qvresult rv = ProgramFolder(&file);
  if (KEL_FAILED(rv)) return rv;
  if (components || registry) rv = Append(file, "components");
  if (KEL_SUCCEEDED(rv) && registry) rv = Append(file, "compreg.dat");
  if (KEL_FAILED(rv)) {
    file->Release();
    return rv;
  }
  *out = file;
  return KEL_OK;
}

qvresult CreateServicesFromCategory(const char*, const char*) { return KEL_OK; }

qvresult EnumerateCategory(const char* category, qvIEnumerator** out) {
  if (!category || !out) return KEL_E_POINTER;
  *out = SnapshotEnumerator::Create();
  return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
}

qvresult GetServiceFromCategoryEntry(const char* category, const char* entry, const qvID&, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!category || !entry) return KEL_E_POINTER;
  return KEL_E_NOT_AVAILABLE;
}

void NotifyObservers(qvIBase*, const char*, const char16*) {}

}  // namespace kel
