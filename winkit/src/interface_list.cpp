/*
 * Answers COM interface queries from a table of entries that ends at a null iid.
 */
#include "winkit/interface_list.h"

namespace winkit {

IUnknown* FirstInterface(void* object, const InterfaceEntry* list) {
  if (!list || !list[0].iid || !list[0].cast) return nullptr;
  return static_cast<IUnknown*>(list[0].cast(object));
}

HRESULT QueryInterfaceFromList(void* object, const InterfaceEntry* list, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* found = nullptr;
  // COM identity needs the same IUnknown pointer for every such query, so the first entry alone
  // supplies it.
  if (IsEqualIID(iid, IID_IUnknown)) {
    found = FirstInterface(object, list);
  } else {
    for (const InterfaceEntry* entry = list; entry && entry->iid; ++entry) {
      if (!IsEqualIID(iid, *entry->iid)) continue;
      // An entry without a cast answers entirely through its own function; no reference is added
      // here.
      if (!entry->cast) return entry->query(object, iid, out);
      found = static_cast<IUnknown*>(entry->cast(object));
      break;
    }
  }
  if (!found) return E_NOINTERFACE;
  found->AddRef();
  *out = found;
  return S_OK;
}

}  // namespace winkit
