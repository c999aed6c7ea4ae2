// Snapshot enumerators of the registered class IDs ("@core/supports-id;1"
// objects) and contract IDs ("@core/supports-cstring;1" objects): a supports
// array filled under the manager's monitor, walked by its snapshot
// enumerator.
#include "collections/list_enumerator.h"
#include "collections/supports_array.h"
#include "components/component_manager.h"
#include "kel/interface_ptr.h"
#include "runtime/monitor_hold.h"
#include "values/supports_cstring.h"
#include "values/supports_id.h"

namespace kelcore {

namespace {
struct Walk {
  qvISupportsArray* array;
  bool failed;
};

// Adds the holder (and drops the caller's reference to it); a holder that
// could not be made or stored stops the walk.
uint32 Keep(Walk* walk, qvresult made, qvIBase* holder) {
  const bool kept = KEL_SUCCEEDED(made) && walk->array->AppendElement(holder);
  if (holder) holder->Release();
  if (kept) return qvHashNext;
  walk->failed = true;
  return qvHashStop;
}

uint32 AddCID(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  qvISupportsID* holder = nullptr;
  qvresult rv = NewSupportsID(&reinterpret_cast<CIDTableEntry*>(hdr)->m_entry->m_cid, &holder);
  return Keep(static_cast<Walk*>(arg), rv, holder);
}

uint32 AddContractID(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  qvISupportsCString* holder = nullptr;
  qvresult rv = NewSupportsCString(reinterpret_cast<ContractIDTableEntry*>(hdr)->m_text, false, &holder);
  return Keep(static_cast<Walk*>(arg), rv, holder);
}

// One holder per entry of `table`, in table order; when one cannot be made
// the enumerator is left empty.
qvresult Snapshot(qvHashTable* table, qvHashEnumerator add, qvIBidirectionalEnumerator** out) {
  InterfacePtr<qvISupportsArray> array;
  qvresult rv = NewSupportsArray(array.Receive());
  if (KEL_FAILED(rv)) return rv;
  Walk walk = {array.Get(), false};
  qvHashTableEnumerate(table, add, &walk);
  if (walk.failed) array->Clear();
  return NewSnapshotEnumerator(array.Get(), out);
}
}  // namespace

qvresult ComponentManager::SnapshotCIDs(qvIBidirectionalEnumerator** out) {
  *out = nullptr;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  return Snapshot(&m_cidTable, AddCID, out);
}

qvresult ComponentManager::SnapshotContractIDs(qvIBidirectionalEnumerator** out) {
  *out = nullptr;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  return Snapshot(&m_contractTable, AddContractID, out);
}

namespace {
// The snapshot handed out as the view the caller asked for.
template <class View>
qvresult HandOut(qvIBidirectionalEnumerator* snapshot, View** out) {
  qvresult rv = snapshot->QueryInterface(View::kIID, reinterpret_cast<void**>(out));
  snapshot->Release();
  return rv;
}
}  // namespace

qvresult ComponentManager::EnumerateCIDs(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  qvIBidirectionalEnumerator* snapshot = nullptr;
  qvresult rv = SnapshotCIDs(&snapshot);
  return KEL_FAILED(rv) ? rv : HandOut(snapshot, out);
}

qvresult ComponentManager::EnumerateContractIDs(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  qvIBidirectionalEnumerator* snapshot = nullptr;
  qvresult rv = SnapshotContractIDs(&snapshot);
  return KEL_FAILED(rv) ? rv : HandOut(snapshot, out);
}

qvresult ComponentManager::EnumerateClassIDs(qvICursor** out) {
  if (!out) return KEL_E_POINTER;
  qvIBidirectionalEnumerator* snapshot = nullptr;
  qvresult rv = SnapshotCIDs(&snapshot);
  *out = snapshot;
  return rv;
}

qvresult ComponentManager::EnumerateContractIDs(qvICursor** out) {
  if (!out) return KEL_E_POINTER;
  qvIBidirectionalEnumerator* snapshot = nullptr;
  qvresult rv = SnapshotContractIDs(&snapshot);
  *out = snapshot;
  return rv;
}

}  // namespace kelcore
