// Objects of class T kept for reuse instead of being deleted: what a module
// hands out often and briefly (wrappers of another module's objects).
//
// Take gives an object with one reference, from the front of the class's
// pool or newly made, and locks the module while it is in use. When its
// count drops to 0 the object calls T::Recycle (drop what it holds), goes
// back to the front of the pool and unlocks the module. The pool is a
// last-in first-out list without a lock: the objects belong to one thread.
// EmptyPool destroys the objects waiting in it (when the module unloads);
// objects in use are not touched. Pooled classes have no FinalConstruct or
// FinalRelease: Take and Recycle are their whole life.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <new>

#include "winkit/com_module.h"
#include "winkit/com_object.h"
#include "winkit/interface_list.h"

namespace winkit {

template <class T>
class PooledObject final : public T {
 public:
  // Null when a new object cannot be allocated.
  static PooledObject* Take() {
    PooledObject* object = s_pool;
    if (object) {
      s_pool = object->m_next;
      object->m_next = nullptr;
    } else {
      object = new (std::nothrow) PooledObject();
      if (!object) return nullptr;
    }
    Module().Lock();
    object->m_refCount = 1;
    return object;
  }

  static void EmptyPool() {
    while (s_pool) {
      PooledObject* object = s_pool;
      s_pool = object->m_next;
      delete object;
    }
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFromList(static_cast<T*>(this), T::Interfaces(), iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG count = --m_refCount;
    if (count == 0) {
      // References taken and dropped while it recycles must not recycle again.
      m_refCount = 0x40000000;
      this->Recycle();
      m_refCount = 0;
      m_next = s_pool;
      s_pool = this;
      Module().Unlock();
    }
    return count;
  }

 private:
  PooledObject() { this->m_controllingUnknown = FirstInterface(static_cast<T*>(this), T::Interfaces()); }
  ~PooledObject() = default;

  PooledObject* m_next = nullptr;
  ULONG m_refCount = 0;
  static inline PooledObject* s_pool = nullptr;
};

}  // namespace winkit
