/*
 * Hands out objects of one class table entry by calling its create function, and keeps the module
 * locked while a client holds the factory or has locked the server.
 */
#include "winkit/class_factory.h"

#include <new>

namespace winkit {

ClassFactory* ClassFactory::Create(const ClassEntry* entry) {
  return new (std::nothrow) ClassFactory(entry);
}

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() {
  LONG count = InterlockedIncrement(&m_refCount);
  // The class table's reference comes first and must not hold the module, or it could not unload.
  // The step from 1 to 2, a client's first reference, locks it, and Release unlocks it on the way
  // back to 1.
  if (count == 2) Module().Lock();
  return count;
}

STDMETHODIMP_(ULONG) ClassFactory::Release() {
  LONG count = InterlockedDecrement(&m_refCount);
  if (count == 1) {
    Module().Unlock();
  } else if (count == 0) {
    delete this;
  }
  return count;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_entry->create) return CLASS_E_CLASSNOTAVAILABLE;
  return m_entry->create(outer, iid, out);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    Module().Lock();
  } else {
    Module().Unlock();
  }
  return S_OK;
}

}  // namespace winkit
