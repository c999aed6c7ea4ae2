#include "runtime/weak_reference_proxy.h"

#include <mutex>
#include <new>

namespace kelcore {

namespace {
// Guards the links between proxies and their objects.
std::mutex g_links;

// Takes a reference unless the count has already reached zero.
bool TryAddRef(int32* count) {
  int32 seen = __atomic_load_n(count, __ATOMIC_SEQ_CST);
  while (seen > 0) {
    if (__atomic_compare_exchange_n(count, &seen, seen + 1, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST))
      return true;
  }
  return false;
}
}  // namespace

qvresult WeakReferenceProxy::Get(WeakReferenceProxy** cell, qvIBase* referent,
                                 int32* referentCount, qvIWeakRef** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  std::lock_guard<std::mutex> hold(g_links);
  if (!*cell) {
    *cell = new (std::nothrow) WeakReferenceProxy(cell, referent, referentCount);
    if (!*cell) return KEL_E_OUTOFMEMORY;
  }
  (*cell)->AddRef();
  *out = *cell;
  return KEL_OK;
}

void WeakReferenceProxy::Detach(WeakReferenceProxy** cell) {
  std::lock_guard<std::mutex> hold(g_links);
  if (*cell) {
    (*cell)->m_referent = nullptr;
    (*cell)->m_referentCount = nullptr;
    (*cell)->m_cell = nullptr;
    *cell = nullptr;
  }
}

qvresult WeakReferenceProxy::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIWeakRef>(this));
}

uint32 WeakReferenceProxy::AddRef() { return static_cast<uint32>(KEL_AtomicIncrement(&m_refCount)); }

uint32 WeakReferenceProxy::Release() {
  // The last release and a new hand-out from the object's cell meet under
  // the lock, so a proxy being handed out is never freed.
  std::unique_lock<std::mutex> hold(g_links);
  int32 count = KEL_AtomicDecrement(&m_refCount);
  if (count != 0) return static_cast<uint32>(count);
  if (m_cell) *m_cell = nullptr;
  hold.unlock();
  delete this;
  return 0;
}

qvresult WeakReferenceProxy::QueryReferent(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  qvIBase* referent = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_links);
    if (m_referent && TryAddRef(m_referentCount)) referent = m_referent;
  }
  if (!referent) return KEL_E_POINTER;
  qvresult rv = referent->QueryInterface(iid, out);
  referent->Release();
  return rv;
}

}  // namespace kelcore
