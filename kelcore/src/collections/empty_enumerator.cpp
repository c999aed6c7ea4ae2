// The empty enumerator.
#include "collections/empty_enumerator.h"

#include <mutex>
#include <new>

#include "runtime/object_support.h"

namespace {

// One stateless object answers for all three interfaces.
class EmptyEnumerator final : public qvIEnumerator,
                              public qvIUTF8StringEnumerator,
                              public qvIStringEnumerator {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIEnumerator>(this),
                                     kelcore::Iface<qvIUTF8StringEnumerator>(this),
                                     kelcore::Iface<qvIStringEnumerator>(this));
  }
  // The count is fixed, so Release never deletes the object and unbalanced calls do no harm; only
  // DeleteEmptyEnumerator ends its life.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }

  KEL_METHOD HasMoreElements(bool* out) override { return Nothing(out); }
  // The GetNext overloads fail without touching their argument, so callers must not read it
  // afterwards.
  KEL_METHOD GetNext(qvIBase**) override { return KEL_E_UNEXPECTED; }
  KEL_METHOD HasMore(bool* out) override { return Nothing(out); }
  KEL_METHOD GetNext(qvStringContainer*) override { return KEL_E_UNEXPECTED; }
  KEL_METHOD GetNext(qvWStringContainer*) override { return KEL_E_UNEXPECTED; }

 private:
  static qvresult Nothing(bool* out) {
    if (!out) return KEL_E_POINTER;
    *out = false;
    return KEL_OK;
  }
};

std::mutex& SingletonLock() {
  // Allocated and never deleted, so the lock still works for calls made while static objects are
  // being destroyed.
  static std::mutex* lock = new std::mutex;  // lives as long as the process
  return *lock;
}
EmptyEnumerator* g_empty = nullptr;

}  // namespace

namespace kelcore {

qvresult GetEmptyEnumerator(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  std::lock_guard<std::mutex> hold(SingletonLock());
  // Created at the first request, under the lock so that two threads cannot each make one. No
  // AddRef is needed with a fixed count.
  if (!g_empty) g_empty = new (std::nothrow) EmptyEnumerator();
  *out = g_empty;
  return g_empty ? KEL_OK : KEL_E_OUTOFMEMORY;
}

// Pointers handed out earlier dangle after this, so every user must be done with them. A later
// GetEmptyEnumerator creates a new object.
void DeleteEmptyEnumerator() {
  std::lock_guard<std::mutex> hold(SingletonLock());
  delete g_empty;
  g_empty = nullptr;
}

}  // namespace kelcore
