// Location texts of module files: "rel:" relative to the components folder,
// "vyt:" relative to the runtime components folder, "abs:" a full path.
#include <cstring>

#include "components/component_manager.h"
#include "kel/file.h"
#include "kel/memory.h"
#include "runtime/monitor_hold.h"
#include "strings/string_types.h"

namespace kelcore {

namespace {
// Converts between file objects and short location texts whose four-character prefix names the
// base folder. LocationTextForFile picks the prefix by asking which known folder contains the
// file, and FileForLocationText reverses this by appending the rest to a clone of that folder.
// Both take references to the shared folders under the monitor and call file methods only after
// leaving it.
char* JoinText(const char* prefix, const char* rest, uint32 restLength) {
  const uint32 prefixLength = static_cast<uint32>(strlen(prefix));
  char* text = static_cast<char*>(KEL_Alloc(prefixLength + restLength + 1));
  if (!text) return nullptr;
  memcpy(text, prefix, prefixLength);
  memcpy(text + prefixLength, rest, restLength);
  text[prefixLength + restLength] = 0;
  return text;
}

// The file's path relative to `folder`, when it lies inside it.
bool RelativePath(qvIFile* folder, uint32 folderLength, qvIFile* file, const String& path, uint32* start) {
  if (!folder) return false;
  bool inside = false;
  if (KEL_FAILED(folder->Contains(file, true, &inside)) || !inside) return false;
  uint32 offset = folderLength;
  // Skips the separator after the folder. For a folder C:\app\components (length 17) and the path
  // C:\app\components\a.dll, offset 17 is the backslash, so the text starts at 18 with a.dll. If
  // the folder's length already counts a trailing separator, nothing is skipped.
  if (offset < path.Length() && (path.Data()[offset] == '\\' || path.Data()[offset] == '/')) ++offset;
  // Callers subtract the start from the path length in unsigned arithmetic, so a larger start
  // would wrap around.
  if (offset > path.Length()) offset = path.Length();
  *start = offset;
  return true;
}
}  // namespace

qvresult ComponentManager::LocationTextForFile(qvIFile* file, char** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  MonitorHold hold(m_monitor);
  qvIFile* components = m_componentsDir;
  qvIFile* runtime = m_runtimeComponentsDir;
  const uint32 componentsLength = m_componentsPathLength;
  const uint32 runtimeLength = m_runtimeComponentsPathLength;
  // The components folder is required even for files that end up with a full path; the runtime
  // folder may be null.
  if (!components) return KEL_E_NOT_INITIALIZED;
  components->AddRef();
  if (runtime) runtime->AddRef();
  hold.Leave();

  qvresult rv = KEL_OK;
  // A null file gives an empty text, which FileForLocationText rejects because it has no prefix.
  if (!file) {
    *out = JoinText("", "", 0);
  } else {
    String path;
    rv = file->GetNativePath(path.Ptr());
    uint32 start = 0;
    if (KEL_FAILED(rv)) {
      // reported below
    } else if (RelativePath(components, componentsLength, file, path, &start)) {
      *out = JoinText("rel:", path.Data() + start, path.Length() - start);
    } else if (RelativePath(runtime, runtimeLength, file, path, &start)) {
      *out = JoinText("vyt:", path.Data() + start, path.Length() - start);
    } else {
      *out = JoinText("abs:", path.Data(), path.Length());
    }
  }
  components->Release();
  if (runtime) runtime->Release();
  if (KEL_FAILED(rv)) return rv;
  // With the path read successfully, a null result can only mean that JoinText ran out of memory.
  return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
}

qvresult ComponentManager::FileForLocationText(const char* location, qvIFile** out) {
  if (!location || !out) return KEL_E_POINTER;
  *out = nullptr;
  const bool absolute = strncmp(location, "abs:", 4) == 0;
  const bool relative = strncmp(location, "rel:", 4) == 0;
  const bool runtime = strncmp(location, "vyt:", 4) == 0;
  if (!absolute && !relative && !runtime) return KEL_E_INVALIDARG;
  String rest(location + 4);

  if (absolute) {
    qvILocalFile* file = nullptr;
    qvresult rv = KEL_NewNativeFile(rest.Ptr(), 0, &file);
    if (KEL_FAILED(rv)) return rv;
    *out = file;
    return KEL_OK;
  }

  MonitorHold hold(m_monitor);
  qvIFile* folder = relative ? m_componentsDir : m_runtimeComponentsDir;
  if (!folder) return KEL_E_NOT_INITIALIZED;
  folder->AddRef();
  hold.Leave();
  qvIFile* clone = nullptr;
  // The append below changes the object it is called on, so it must work on a clone and not on the
  // manager's shared folder.
  qvresult rv = folder->Clone(&clone);
  folder->Release();
  if (KEL_FAILED(rv)) return rv;
  qvILocalFile* local = nullptr;
  rv = clone->QueryInterface(qvILocalFile::kIID, reinterpret_cast<void**>(&local));
  clone->Release();
  if (KEL_FAILED(rv)) return rv;
  rv = local->AppendRelativeNativePath(rest.Ptr());
  if (KEL_FAILED(rv)) {
    local->Release();
    return rv;
  }
  *out = local;
  return KEL_OK;
}

}  // namespace kelcore
