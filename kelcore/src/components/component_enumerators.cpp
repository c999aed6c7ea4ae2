// Snapshot enumerators of the registered class IDs ("@core/supports-id;1"
// objects) and contract IDs ("@core/supports-cstring;1" objects).
#include "components/component_manager.h"
#include "runtime/monitor_hold.h"
#include "collections/snapshot_enumerator.h"
#include "values/supports_cstring.h"
#include "values/supports_id.h"

namespace kel {

namespace {
struct Walk {
  SnapshotEnumerator* enumerator;
  bool failed;
};

// One holder per entry, in table order; a holder that cannot be made leaves
// the enumerator empty.
uint32 AddCID(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  qvISupportsID* holder = nullptr;
  if (KEL_FAILED(NewSupportsID(&reinterpret_cast<CIDTableEntry*>(hdr)->m_entry->m_cid, &holder)) ||
      !walk->enumerator->Append(holder)) {
    if (holder) holder->Release();
    walk->failed = true;
    return qvHashStop;
  }
  holder->Release();
  return qvHashNext;
}

uint32 AddContractID(qvHashTable*, qvHashEntryHdr* hdr, uint32, void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  const auto* e = reinterpret_cast<ContractIDTableEntry*>(hdr);
  qvISupportsCString* holder = nullptr;
  if (KEL_FAILED(NewSupportsCString(e->m_text, false, &holder)) || !walk->enumerator->Append(holder)) {
    if (holder) holder->Release();
    walk->failed = true;
    return qvHashStop;
  }
  holder->Release();
  return qvHashNext;
}
}  // namespace

qvresult ComponentManager::SnapshotCIDs(SnapshotEnumerator** out) {
  *out = nullptr;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  Walk walk = {SnapshotEnumerator::Create(), false};
  if (!walk.enumerator) return KEL_E_OUTOFMEMORY;
  qvHashTableEnumerate(&m_cidTable, AddCID, &walk);
  if (walk.failed) walk.enumerator->Clear();
  *out = walk.enumerator;
  return KEL_OK;
}

qvresult ComponentManager::SnapshotContractIDs(SnapshotEnumerator** out) {
  *out = nullptr;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  Walk walk = {SnapshotEnumerator::Create(), false};
  if (!walk.enumerator) return KEL_E_OUTOFMEMORY;
  qvHashTableEnumerate(&m_contractTable, AddContractID, &walk);
  if (walk.failed) walk.enumerator->Clear();
  *out = walk.enumerator;
  return KEL_OK;
}

qvresult ComponentManager::EnumerateCIDs(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  SnapshotEnumerator* enumerator = nullptr;
  qvresult rv = SnapshotCIDs(&enumerator);
  *out = enumerator;
  return rv;
}

qvresult ComponentManager::EnumerateContractIDs(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  SnapshotEnumerator* enumerator = nullptr;
  qvresult rv = SnapshotContractIDs(&enumerator);
  *out = enumerator;
  return rv;
}

qvresult ComponentManager::EnumerateClassIDs(qvICursor** out) {
  if (!out) return KEL_E_POINTER;
  SnapshotEnumerator* enumerator = nullptr;
  qvresult rv = SnapshotCIDs(&enumerator);
  *out = enumerator;
  return rv;
}

qvresult ComponentManager::EnumerateContractIDs(qvICursor** out) {
  if (!out) return KEL_E_POINTER;
  SnapshotEnumerator* enumerator = nullptr;
  qvresult rv = SnapshotContractIDs(&enumerator);
  *out = enumerator;
  return rv;
}

}  // namespace kel
