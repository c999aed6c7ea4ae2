/*
 * Fetches files from the directory service and category lists from the category manager, returning
 * an error code and a null result when the service cannot be had.
 */
#include "components/framework_links.h"

#include "components/component_access.h"
#include "services/directory_service.h"
#include "kel/categories.h"
#include "kel/enumerator.h"
#include "kel/file.h"

namespace kelcore {

qvresult GetDirectoryFile(const char* key, qvIFile** out) {
  if (!key || !out) return KEL_E_POINTER;
  *out = nullptr;
  qvDirectoryService* directories = DirectoryService();
  if (!directories) return KEL_E_NOT_INITIALIZED;
  qvresult rv = static_cast<qvIProperties*>(directories)->Get(key, qvIFile::kIID, reinterpret_cast<void**>(out));
  // Clears whatever a failed Get may have left, so callers can rely on null.
  if (KEL_FAILED(rv)) *out = nullptr;
  return rv;
}

qvresult EnumerateCategory(const char* category, qvIEnumerator** out) {
  if (!category || !out) return KEL_E_POINTER;
  *out = nullptr;
  qvICategoryManager* categories = nullptr;
  qvresult rv = GetServiceByContractID(KEL_CATEGORY_MANAGER_CONTRACTID, &categories);
  if (KEL_FAILED(rv)) return rv;
  rv = categories->EnumerateCategory(category, out);
  // Only the lookup's reference is dropped; the enumerator in out belongs to the caller.
  categories->Release();
  return rv;
}

}  // namespace kelcore
