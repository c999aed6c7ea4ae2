/*
 * Makes file objects from a full path or by extending a clone of an existing one, and tests
 * whether they exist; the makers null the result first and fill it only on success.
 */
#include "services/location_files.h"

#include "strings/string_ops.h"

namespace kelcore {

qvresult NewLocationFile(const std::wstring& path, bool followLinks, qvIFile** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvWStringContainer text;
  InitDependent(text, path.c_str(), static_cast<uint32>(path.size()), true);
  qvILocalFile* file = nullptr;
  qvresult rv = KEL_NewFile(&text, followLinks ? 1 : 0, &file);
  if (rv < 0) return rv;
  *out = file;
  return KEL_OK;
}

qvresult CloneWithNames(qvIFile* base, const char16* const* names, qvIFile** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!base) return KEL_E_INVALIDARG;
  InterfacePtr<qvIFile> clone;
  qvresult rv = base->Clone(clone.Receive());
  if (rv < 0) return rv;
  if (!clone) return KEL_E_FAIL;
  // A null or empty list appends nothing and yields a plain clone.
  for (; names && *names; ++names) {
    qvWStringContainer name;
    InitDependent(name, *names, MeasureUnits(*names), true);
    rv = clone->Append(&name);
    // The clone, not the base, holds the names appended so far, and it is released on this return.
    if (rv < 0) return rv;
  }
  *out = clone.Detach();
  return KEL_OK;
}

qvresult CloneWithName(qvIFile* base, const char16* name, qvIFile** out) {
  // A null name ends the list at once, giving a plain clone.
  const char16* names[] = {name, nullptr};
  return CloneWithNames(base, names, out);
}

bool LocationExists(qvIFile* file) {
  bool exists = false;
  return file && file->Exists(&exists) >= 0 && exists;
}

}  // namespace kelcore
