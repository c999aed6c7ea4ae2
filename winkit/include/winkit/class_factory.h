// The class factory of one row of a module's class table. The module caches
// one per class from the first request until it unloads; the cache's own
// reference does not lock the module, every further reference does, and so
// does LockServer(TRUE).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "winkit/com_module.h"

namespace winkit {

class ClassFactory final : public IClassFactory {
 public:
  // Made with one reference, the cache's. `entry` must outlive the factory.
  static ClassFactory* Create(const ClassEntry* entry);
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  explicit ClassFactory(const ClassEntry* entry) : m_entry(entry) {}
  ~ClassFactory() = default;

  const ClassEntry* m_entry;
  LONG m_refCount = 1;
};

}  // namespace winkit
