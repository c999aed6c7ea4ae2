// qvEnvironment: environment variables through the runtime (NSPR), with
// UTF-16 names and values converted through the ANSI code page.
//
// The runtime keeps the "name=value" text it is given, so the texts set here
// live in a process-wide table (one per name) until the name is set again.
// One process-wide lock covers that table and every read: a Set frees the
// earlier text of its name, which a Get must not be reading.
#include "process/environment.h"

#include <prenv.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "collections/double_hash_table.h"
#include "components/generic_constructor.h"
#include "conversions/utf_conversions.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"
#include "strings/string_ops.h"
#include "strings/string_types.h"

namespace kelcore {

namespace {

constexpr uint32 kInitialCapacity = 16;

// A variable set through the service: its name and the text handed to the
// runtime, both C-heap blocks.
struct VariableEntry {
  qvHashEntryHdr m_hdr;
  char* m_name;
  char* m_text;  // from KEL_smprintf
};

const void* VariableKey(qvHashTable*, qvHashEntryHdr* entry) {
  return reinterpret_cast<VariableEntry*>(entry)->m_name;
}

bool MatchVariable(qvHashTable*, const qvHashEntryHdr* entry, const void* key) {
  return std::strcmp(reinterpret_cast<const VariableEntry*>(entry)->m_name, static_cast<const char*>(key)) == 0;
}

bool InitVariable(qvHashTable*, qvHashEntryHdr* entry, const void* key) {
  auto* variable = reinterpret_cast<VariableEntry*>(entry);
  variable->m_name = CHeapCopy(static_cast<const char*>(key));
  variable->m_text = nullptr;
  return variable->m_name != nullptr;
}

// The runtime may still point at m_text, so it stays; only the name goes.
void ClearVariable(qvHashTable*, qvHashEntryHdr* entry) {
  std::free(reinterpret_cast<VariableEntry*>(entry)->m_name);
  std::memset(entry, 0, sizeof(VariableEntry));
}

const qvHashTableOps kVariableOps = {
    qvHashStockAlloc, qvHashStockFree, VariableKey, qvHashStockHashString, MatchVariable,
    qvHashStockMove,  ClearVariable,   qvHashStockFinalize, InitVariable,
};

struct ProcessEnvironment {
  std::mutex lock;
  bool haveTable = false;
  qvHashTable table;
};

// Process lifetime: the runtime keeps pointing at the texts.
ProcessEnvironment& Environment() {
  static ProcessEnvironment* const environment = new ProcessEnvironment;
  return *environment;
}

// The name as a native text; empty names and names holding '=' are refused.
qvresult NativeName(const char16* name, String& native) {
  if (!name) return KEL_E_POINTER;
  uint32 length = MeasureUnits(name);
  if (!length) return KEL_E_INVALIDARG;
  for (uint32 i = 0; i < length; ++i) {
    if (name[i] == L'=') return KEL_E_INVALIDARG;
  }
  return Utf16ToNative(name, length, native.Text());
}

class EnvironmentService final : public qvIEnvironment {
  KEL_DECL_ATOMIC_REFCOUNT(EnvironmentService)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIEnvironment>(this));
  }

  KEL_METHOD Set(const char16* name, const char16* value) override {
    if (!value) return KEL_E_POINTER;
    return Guarded([&] {
      String nativeName, nativeValue;
      qvresult rv = NativeName(name, nativeName);
      if (KEL_FAILED(rv)) return rv;
      rv = Utf16ToNative(value, MeasureUnits(value), nativeValue.Text());
      if (KEL_FAILED(rv)) return rv;

      ProcessEnvironment& environment = Environment();
      std::lock_guard<std::mutex> hold(environment.lock);
      if (!environment.haveTable) {
        environment.haveTable = qvHashTableInit(&environment.table, &kVariableOps, nullptr,
                                                sizeof(VariableEntry), kInitialCapacity);
        if (!environment.haveTable) return KEL_E_UNEXPECTED;
      }
      auto* entry = reinterpret_cast<VariableEntry*>(
          qvHashTableOperate(&environment.table, nativeName.Data(), qvHashAdd));
      if (!entry) return KEL_E_OUTOFMEMORY;
      char* text = KEL_smprintf("%s=%s", nativeName.Data(), nativeValue.Data());
      if (!text) return KEL_E_OUTOFMEMORY;
      if (PR_SetEnv(text) != PR_SUCCESS) {
        KEL_smprintf_free(text);
        return KEL_E_FAIL;
      }
      KEL_smprintf_free(entry->m_text);
      entry->m_text = text;
      return KEL_OK;
    });
  }

  KEL_METHOD Get(const char16* name, qvWStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return Guarded([&] {
      String nativeName;
      qvresult rv = NativeName(name, nativeName);
      if (KEL_FAILED(rv)) return rv;
      std::lock_guard<std::mutex> hold(Environment().lock);
      const char* value = PR_GetEnv(nativeName.Data());
      if (!value) {
        MakeEmpty(*out);
        return KEL_OK;
      }
      return NativeToUtf16(value, MeasureUnits(value), *out);
    });
  }

  KEL_METHOD Exists(const char16* name, bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = false;
    WString value;
    qvresult rv = Get(name, value.Ptr());
    if (KEL_SUCCEEDED(rv)) *out = !value.IsEmpty();
    return rv;
  }

 private:
  ~EnvironmentService() = default;
};

}  // namespace

qvresult __cdecl EnvironmentConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<EnvironmentService>(outer, iid, out);
}

}  // namespace kelcore
