// qvErrorService: texts for error modules and for whole result codes, each
// in a table of its own. The tables hold KEL_Alloc copies; the service's lock
// covers every lookup and the copy made from it, so a text is never freed
// while another thread copies it.
#include "services/error_service.h"

#include <new>

#include "collections/keyed_hashtable.h"
#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "runtime/mutex_hold.h"
#include "runtime/object_support.h"
#include "services/integer_key.h"
#include "strings/string_ops.h"

namespace kelcore {

namespace {

constexpr uint32 kBuckets = 16;

// The signature is the table's per-entry callback; only the value is freed here, since the key is
// not a KEL_Alloc text.
bool FreeText(const HashKey*, void* value, void*) {
  KEL_Free(value);
  return true;
}

class TextTable {
 public:
  TextTable() : m_table(FreeText, nullptr, kBuckets) {}
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;

  // Copies the text before touching the table, so a null text or a failed copy leaves the earlier
  // entry as it was.
  qvresult Set(uint32 key, const char* text) {
    if (!text) return KEL_E_POINTER;
    char* copy = HeapCopy(text, kMeasure);
    if (!copy) return KEL_E_OUTOFMEMORY;
    IntegerKey k(key);
    // Put hands back the text it replaced, which belongs to this class and is freed here.
    KEL_Free(m_table.Put(&k, copy));
    // Put's return value does not show whether the new entry went in, so the key is looked up
    // again; a copy the table did not take must be freed here or it leaks.
    if (m_table.Get(&k) != copy) {
      KEL_Free(copy);
      return KEL_E_OUTOFMEMORY;
    }
    return KEL_OK;
  }
  // Removing a key that has no text also returns KEL_OK.
  qvresult Remove(uint32 key) {
    IntegerKey k(key);
    KEL_Free(m_table.Remove(&k));
    return KEL_OK;
  }
  // The caller gets a KEL_Alloc copy of its own, never the table's pointer, which a later Set or
  // Remove would free. A key without a text leaves *out null and shares its result code with a
  // failed copy.
  qvresult Get(uint32 key, char** out) {
    if (!out) return KEL_E_POINTER;
    IntegerKey k(key);
    auto* text = static_cast<const char*>(m_table.Get(&k));
    *out = text ? HeapCopy(text, kMeasure) : nullptr;
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

 private:
  OwningHashtable m_table;
};

class ErrorService final : public qvIErrorService {
  KEL_DECL_ATOMIC_REFCOUNT(ErrorService)

 public:
  static ErrorService* New() {
    KEL_Mutex* lock = KEL_MutexCreate();
    if (!lock) return nullptr;
    auto* service = new (std::nothrow) ErrorService(lock);
    // No service took ownership of the lock, so no destructor will destroy it.
    if (!service) KEL_MutexDestroy(lock);
    return service;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIErrorService>(this));
  }

  KEL_METHOD SetModuleText(int16 module, const char* text) override {
    MutexHold hold(m_lock);
    return m_modules.Set(ModuleKey(module), text);
  }
  KEL_METHOD RemoveModuleText(int16 module) override {
    MutexHold hold(m_lock);
    return m_modules.Remove(ModuleKey(module));
  }
  KEL_METHOD GetModuleText(int16 module, char** out) override {
    MutexHold hold(m_lock);
    return m_modules.Get(ModuleKey(module), out);
  }
  KEL_METHOD SetCodeText(qvresult code, const char* text) override {
    MutexHold hold(m_lock);
    return m_codes.Set(static_cast<uint32>(code), text);
  }
  KEL_METHOD RemoveCodeText(qvresult code) override {
    MutexHold hold(m_lock);
    return m_codes.Remove(static_cast<uint32>(code));
  }
  KEL_METHOD GetCodeText(qvresult code, char** out) override {
    MutexHold hold(m_lock);
    return m_codes.Get(static_cast<uint32>(code), out);
  }

 private:
  explicit ErrorService(KEL_Mutex* lock) : m_lock(lock) {}
  ~ErrorService() { KEL_MutexDestroy(m_lock); }

  // Sign-extends the module, so different modules never share a key: 5 stays 5, and -1 becomes
  // 0xFFFFFFFF. Set, remove and get must all convert this way to find the same entry.
  static uint32 ModuleKey(int16 module) { return static_cast<uint32>(static_cast<int32>(module)); }

  KEL_Mutex* m_lock;
  // Kept apart from the codes because keys can coincide: module -1 and code 0xFFFFFFFF have the
  // same one.
  TextTable m_modules;
  TextTable m_codes;
};

}  // namespace

qvresult __cdecl ErrorServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponentWith([] { return ErrorService::New(); }, outer, iid, out);
}

}  // namespace kelcore
