// Small components and helpers shared by the component manager tests.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"

namespace testing_components {


// Returns null for a null object or an interface it does not answer. Otherwise the result carries
// a reference that the caller must release.
template <class T>
T* Query(qvIBase* object) {
  void* out = nullptr;
  return object && KEL_SUCCEEDED(object->QueryInterface(T::kIID, &out)) ? static_cast<T*>(out) : nullptr;
}

// An object answering qvIBase only; counts how many were made and how many live.
struct Counter final : qvIBase {
  static int32 made;
  static int32 live;
  // When set, each constructor waits (at most 5 s) until this many
  // constructors are running at once.
  static int32 rendezvous;
  // Counts the MakeCounter calls that have reached the waiting point. It is not lowered when they
  // leave, so only Reset prepares it for another rendezvous.
  static int32 inside;

  // Starts at 0, so a creator must call AddRef before anything that may release the object.
  int32 refs = 0;
  int32 tag;
  explicit Counter(int32 t) : tag(t) {
    KEL_AtomicIncrement(&made);
    KEL_AtomicIncrement(&live);
  }
  ~Counter() { KEL_AtomicDecrement(&live); }
  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return KEL_AtomicIncrement(&refs); }
  uint32 __stdcall Release() override {
    int32 n = KEL_AtomicDecrement(&refs);
    if (n == 0) delete this;
    return n;
  }
  // Call this only when no Counter is alive: one left over from before would take live to -1 when
  // destroyed.
  static void Reset() { made = live = rendezvous = inside = 0; }
};
inline int32 Counter::made = 0;
inline int32 Counter::live = 0;
inline int32 Counter::rendezvous = 0;
inline int32 Counter::inside = 0;

// Returns the new object through out with one reference, or leaves out null on failure. With
// rendezvous at 2, the first caller raises inside to 1 and waits; the second raises it to 2 and
// both go on to construct.
inline qvresult MakeCounter(int32 tag, qvIBase* outer, const qvID& iid, void** out) {
  *out = nullptr;
  if (outer) return KEL_E_NOAGGREGATION;
  if (Counter::rendezvous) {
    KEL_AtomicIncrement(&Counter::inside);
    // Subtracting unsigned tick counts gives the right elapsed time even if the counter wraps
    // during the wait.
    const DWORD start = GetTickCount();
    while (KEL_AtomicAdd(&Counter::inside, 0) < Counter::rendezvous && GetTickCount() - start < 5000) Sleep(1);
  }
  Counter* c = new Counter(tag);
  // A temporary reference guards the query. On success the query adds the caller's reference and
  // Release leaves 1; on failure Release reaches 0 and deletes the object.
  c->AddRef();
  qvresult rv = c->QueryInterface(iid, out);
  c->Release();
  return rv;
}
// The two constructors differ only in the tag, 1 or 2, so TagOf can tell which one made an object.
inline qvresult __cdecl CounterA(qvIBase* outer, const qvID& iid, void** out) { return MakeCounter(1, outer, iid, out); }
inline qvresult __cdecl CounterB(qvIBase* outer, const qvID& iid, void** out) { return MakeCounter(2, outer, iid, out); }

inline qvComponentInfo CounterInfo(const qvID& cid, const char* contractId, qvConstructorProc ctor = CounterA) {
  return qvComponentInfo{"Counter", cid, contractId, ctor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
}

// A generic factory over `info`, which must outlive it.
inline qvIFactory* NewFactory(qvComponentInfo* info) {
  qvIGenericFactory* factory = nullptr;
  if (KEL_FAILED(KEL_NewFactory(&factory, info))) return nullptr;
  return factory;
}

// Files and paths.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // Cuts at the last backslash and drops it, so C:\bin\test.exe gives C:\bin.
  return folder.substr(0, folder.rfind(L'\\'));
}

// Returns null if the file object cannot be made; otherwise the caller owns the reference. The
// text container is freed on both paths.
inline qvILocalFile* FileAt(const std::wstring& path) {
  qvWStringContainer text;
  KEL_WStringAlloc(&text, path.c_str(), static_cast<uint32>(path.size()), 0);
  qvILocalFile* file = nullptr;
  if (KEL_FAILED(KEL_NewFile(&text, 0, &file))) file = nullptr;
  KEL_WStringFree(&text);
  return file;
}

inline std::string NativePathOf(qvIFile* file) {
  qvStringContainer text;
  KEL_StringAlloc(&text, nullptr, 0, 0);
  file->GetNativePath(&text);
  std::string path(text.m_data, text.m_length);
  KEL_StringFree(&text);
  return path;
}

// The cast is unchecked, so the object must be a Counter from this header.
inline int32 TagOf(qvIBase* object) { return static_cast<Counter*>(object)->tag; }

}  // namespace testing_components
