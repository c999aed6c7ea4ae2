// Services named by categories.
#include "services/category_manager.h"
#include "components/component_access.h"
#include "kel/memory.h"
#include "kel/observer.h"
#include "kel/results.h"
#include "kel/supports.h"

namespace kelcore {

// Each entry leads from its name to its value, which is a contract ID, and from there to the
// service, whose reference is dropped again after the optional Observe. With three entries of
// which the second names an unknown contract ID, failures ends at 1, the third entry is still
// handled and the result is KEL_E_FAIL.
qvresult CreateServicesFromCategory(const char* category, const char* topic) {
  qvICategoryManager* categories = nullptr;
  qvresult rv = GetServiceByContractID(KEL_CATEGORY_MANAGER_CONTRACTID, &categories);
  if (KEL_FAILED(rv)) return rv;
  qvIEnumerator* entries = nullptr;
  rv = categories->EnumerateCategory(category, &entries);
  if (KEL_FAILED(rv)) {
    categories->Release();
    return rv;
  }

  int failures = 0;
  bool more = false;
  while (KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more) {
    qvIBase* element = nullptr;
    if (KEL_FAILED(entries->GetNext(&element)) || !element) {
      ++failures;
      break;  // the enumerator cannot go on
    }
    // All four start as null because the chain below stops at its first failing step; the cleanup
    // can then tell what was obtained.
    qvISupportsCString* name = nullptr;
    char* entry = nullptr;
    char* contractId = nullptr;
    qvIBase* service = nullptr;
    bool ok = KEL_SUCCEEDED(element->QueryInterface(qvISupportsCString::kIID,
                                                    reinterpret_cast<void**>(&name))) &&
              KEL_SUCCEEDED(name->ToString(&entry)) &&
              KEL_SUCCEEDED(categories->GetCategoryEntry(category, entry, &contractId)) &&
              KEL_SUCCEEDED(GetServiceByContractID(contractId, qvIBase::kIID,
                                                   reinterpret_cast<void**>(&service)));
    if (ok && topic) {
      qvIObserver* observer = nullptr;
      // A service without qvIObserver is simply not told, and this does not count as a failure.
      if (KEL_SUCCEEDED(service->QueryInterface(qvIObserver::kIID,
                                                reinterpret_cast<void**>(&observer)))) {
        observer->Observe(nullptr, topic, L"");
        observer->Release();
      }
    }
    if (!ok) ++failures;
    if (service) service->Release();
    KEL_Free(contractId);
    KEL_Free(entry);
    if (name) name->Release();
    element->Release();
  }
  entries->Release();
  categories->Release();
  return failures ? KEL_E_FAIL : KEL_OK;
}

qvresult GetServiceFromCategory(const char* category, const char* entry, const qvID& iid,
                                void** out) {
  // Cleared before the checks, so that each early return below leaves the caller a null pointer.
  if (out) *out = nullptr;
  if (!HaveComponentManager()) return KEL_E_NOT_INITIALIZED;
  if (!category || !entry || !out) return KEL_E_POINTER;
  qvICategoryManager* categories = nullptr;
  qvresult rv = GetServiceByContractID(KEL_CATEGORY_MANAGER_CONTRACTID, &categories);
  if (KEL_FAILED(rv)) return rv;
  char* contractId = nullptr;
  rv = categories->GetCategoryEntry(category, entry, &contractId);
  // Released before rv is looked at, so that success and failure share this one call.
  categories->Release();
  if (KEL_FAILED(rv)) return rv;
  if (!contractId) return KEL_E_SERVICE_NOT_AVAILABLE;
  rv = GetServiceByContractID(contractId, iid, out);
  KEL_Free(contractId);
  return rv;
}

}  // namespace kelcore
