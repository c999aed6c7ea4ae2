/*
 * Keeps what a COM server module shares: the class table with its factories, the type library, the
 * type descriptions read from it, and self-registration. Init stores the table and makes the lock;
 * Term releases what was gathered since. Factories, library and descriptions are made at first
 * request under the lock and then kept, so later requests just add a reference. Registration runs
 * registry scripts from the module's resources and then registers the type library; removal takes
 * the app id script last.
 */
#include "winkit/com_module.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "winkit/class_factory.h"
#include "winkit/com_boundary.h"
#include "winkit/lock_scope.h"
#include "winkit/registry_script.h"

namespace winkit {

namespace {

ComModule g_module;

// `what` must be short: the whole line has to fit 160 characters, and wsprintfW is not told the
// size.
void LogFailure(const wchar_t* what, HRESULT hr) {
  wchar_t text[160];
  wsprintfW(text, L"winkit: %s failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  OutputDebugStringW(text);
}

// Adds the DISPIDs of the restricted members of `info` and of the
// interfaces it derives from to `ids`; a failure to read a description is
// returned.
HRESULT CollectRestricted(ITypeInfo* info, std::vector<DISPID>* ids, int depth) {
  // Bases are followed to depth 16; a chain still deeper is taken for a cycle and refused.
  if (depth > 16) return TYPE_E_CIRCULARTYPE;
  TYPEATTR* attr = nullptr;
  HRESULT hr = info->GetTypeAttr(&attr);
  if (FAILED(hr)) return hr;
  WORD funcs = attr->cFuncs;
  WORD bases = attr->cImplTypes;
  info->ReleaseTypeAttr(attr);
  for (WORD i = 0; i < funcs; ++i) {
    FUNCDESC* func = nullptr;
    hr = info->GetFuncDesc(i, &func);
    if (FAILED(hr)) return hr;
    bool restricted = (func->wFuncFlags & FUNCFLAG_FRESTRICTED) != 0;
    DISPID id = func->memid;
    info->ReleaseFuncDesc(func);
    // The get and put halves of a property share one DISPID, so duplicates are left out.
    if (restricted && std::find(ids->begin(), ids->end(), id) == ids->end()) ids->push_back(id);
  }
  for (WORD i = 0; i < bases; ++i) {
    HREFTYPE ref;
    ITypeInfo* base = nullptr;
    hr = info->GetRefTypeOfImplType(i, &ref);
    if (SUCCEEDED(hr)) hr = info->GetRefTypeInfo(ref, &base);
    if (FAILED(hr)) return hr;
    hr = CollectRestricted(base, ids, depth + 1);
    base->Release();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

ComModule& Module() { return g_module; }

// One cached description, linked into a list under the lock and kept until Term. When `vtable` is
// the same pointer as `info`, the two share one reference.
struct ComModule::TypeInfoEntry {
  GUID guid;
  ITypeInfo* info;    // as the type library gives it
  ITypeInfo* vtable;  // the interface half of a dual interface, else `info` again
  std::vector<DISPID> restricted;  // members Invoke refuses
  TypeInfoEntry* next;
};

HRESULT ComModule::Init(const ModuleInfo& info) {
  // A second call changes nothing; the first table stays until Term.
  if (m_initialized) return S_OK;
  if (!InitializeCriticalSectionAndSpinCount(&m_lock, 0)) return E_OUTOFMEMORY;
  m_info = info;
  m_initialized = true;
  return S_OK;
}

void ComModule::Term(bool processExit) {
  if (!m_initialized) return;
  // At process exit the libraries behind these objects may already be unloaded, so no reference is
  // released then.
  if (!processExit) {
    for (size_t i = 0; i < m_info.classCount; ++i) {
      ClassFactory* factory = m_info.classes[i].factory;
      m_info.classes[i].factory = nullptr;
      if (factory) factory->Release();
    }
    while (m_typeInfos) {
      TypeInfoEntry* entry = m_typeInfos;
      m_typeInfos = entry->next;
      if (entry->vtable != entry->info) entry->vtable->Release();
      entry->info->Release();
      delete entry;
    }
    if (m_typeLib) {
      m_typeLib->Release();
      m_typeLib = nullptr;
    }
  }
  DeleteCriticalSection(&m_lock);
  m_initialized = false;
}

HRESULT ComModule::ModulePath(wchar_t* buffer, DWORD size) const {
  if (!buffer || size == 0) return E_POINTER;
  buffer[0] = 0;
  DWORD length = GetModuleFileNameW(m_info.instance, buffer, size);
  // A path that does not fit is cut and its length reported as `size`: a buffer of 260 holds at
  // most 259 characters and the final nul.
  if (length == 0 || length >= size) {
    buffer[0] = 0;
    return E_FAIL;
  }
  return S_OK;
}

const ClassEntry* ComModule::FindClass(REFCLSID clsid) const {
  for (size_t i = 0; i < m_info.classCount; ++i) {
    const ClassEntry& entry = m_info.classes[i];
    if (entry.create && IsEqualCLSID(*entry.clsid, clsid)) return &entry;
  }
  return nullptr;
}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_initialized) return CLASS_E_CLASSNOTAVAILABLE;
  // Lookups see the table as const; here the entry's `factory` slot has to be filled.
  ClassEntry* entry = const_cast<ClassEntry*>(FindClass(clsid));
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  ClassFactory* factory;
  {
    LockScope scope(m_lock);
    if (!entry->factory) {
      entry->factory = ClassFactory::Create(entry);
      if (!entry->factory) return E_OUTOFMEMORY;
    }
    factory = entry->factory;
    // For a new factory the count goes from 1 (the table's) to 2 here, 3 in QueryInterface and
    // back to 2 after Release. If the interface is refused it returns to 1, which unlocks the
    // module again.
    factory->AddRef();
  }
  HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

HRESULT ComModule::GetTypeLib(ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_initialized) return E_UNEXPECTED;
  LockScope scope(m_lock);
  if (!m_typeLib) {
    wchar_t path[MAX_PATH];
    HRESULT hr = ModulePath(path, MAX_PATH);
    // REGKIND_NONE loads the library without registering it. A failure is not remembered, so the
    // next call tries again.
    if (SUCCEEDED(hr)) hr = LoadTypeLibEx(path, REGKIND_NONE, &m_typeLib);
    if (FAILED(hr)) {
      m_typeLib = nullptr;
      LogFailure(L"loading the type library", hr);
      return hr;
    }
  }
  *out = m_typeLib;
  m_typeLib->AddRef();
  return S_OK;
}

// Finds the entry of `guid` or makes it. The caller holds m_lock and has called GetTypeLib with
// success, since m_typeLib is used unchecked; the entry returned belongs to the list.
HRESULT ComModule::FindTypeInfo(REFGUID guid, TypeInfoEntry** out) {
  *out = nullptr;
  TypeInfoEntry* entry = m_typeInfos;
  while (entry && !IsEqualGUID(entry->guid, guid)) entry = entry->next;
  if (entry) {
    *out = entry;
    return S_OK;
  }
  ITypeInfo* info = nullptr;
  HRESULT hr = m_typeLib->GetTypeInfoOfGuid(guid, &info);
  if (FAILED(hr)) return hr;
  // A dual interface's dispatch description points at its interface
  // description (reference -1); calls through the vtable use that one.
  ITypeInfo* half = info;
  TYPEATTR* attr = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attr))) {
    bool dual = attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL);
    info->ReleaseTypeAttr(attr);
    HREFTYPE ref;
    ITypeInfo* other = nullptr;
    if (dual && SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) &&
        SUCCEEDED(info->GetRefTypeInfo(ref, &other))) {
      half = other;
    }
  }
  // Invoke refuses the restricted members, so an entry whose list cannot
  // be read is not made: every call fails until it can be.
  try {
    // The smart pointer frees the entry if CollectRestricted fails or throws while its list grows;
    // the interface references are plain and are released below. The new entry already points at
    // the old list head and becomes the head once it is complete.
    std::unique_ptr<TypeInfoEntry> made(new TypeInfoEntry{guid, info, half, {}, m_typeInfos});
    hr = CollectRestricted(half, &made->restricted, 0);
    if (SUCCEEDED(hr)) entry = made.release();
  } catch (...) {
    hr = ResultOfCurrentException();
  }
  if (FAILED(hr)) {
    if (half != info) half->Release();
    info->Release();
    return hr;
  }
  m_typeInfos = entry;
  *out = entry;
  return S_OK;
}

HRESULT ComModule::GetTypeInfo(REFGUID guid, bool vtable, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ITypeLib* typeLib;
  // Called to make sure m_typeLib is loaded before FindTypeInfo uses it.
  HRESULT hr = GetTypeLib(&typeLib);
  if (FAILED(hr)) return hr;
  typeLib->Release();  // the module keeps its own reference
  LockScope scope(m_lock);
  TypeInfoEntry* entry;
  hr = FindTypeInfo(guid, &entry);
  if (FAILED(hr)) return hr;
  *out = vtable ? entry->vtable : entry->info;
  (*out)->AddRef();
  return S_OK;
}

HRESULT ComModule::GetInvokeTypeInfo(REFIID iid, DISPID id, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ITypeLib* typeLib;
  HRESULT hr = GetTypeLib(&typeLib);
  if (FAILED(hr)) return hr;
  typeLib->Release();
  LockScope scope(m_lock);
  TypeInfoEntry* entry;
  hr = FindTypeInfo(iid, &entry);
  if (FAILED(hr)) return hr;
  // `iid` picks the description and `id` the member; a restricted one is answered as if it did not
  // exist. Otherwise the vtable half is returned, for Invoke to call through.
  if (std::find(entry->restricted.begin(), entry->restricted.end(), id) != entry->restricted.end()) {
    return DISP_E_MEMBERNOTFOUND;
  }
  *out = entry->vtable;
  (*out)->AddRef();
  return S_OK;
}

HRESULT ComModule::UpdateRegistryFromScript(UINT script, const wchar_t* oleMisc, bool install) {
  wchar_t path[MAX_PATH];
  HRESULT hr = ModulePath(path, MAX_PATH);
  if (FAILED(hr)) return hr;
  RegistryReplacement replacements[3];
  // Between one and three replacements are passed: MODULE in each case, the others when they have
  // a value.
  size_t count = 0;
  replacements[count++] = {L"MODULE", path};
  if (m_info.appId) replacements[count++] = {L"APPID", m_info.appId};
  if (oleMisc) replacements[count++] = {L"OLEMISC", oleMisc};
  hr = RunRegistryScriptResource(m_info.instance, script, replacements, count, install);
  if (FAILED(hr)) LogFailure(install ? L"registering a script" : L"removing a script", hr);
  return hr;
}

HRESULT ComModule::RegisterTypeLib() {
  wchar_t path[MAX_PATH];
  HRESULT hr = ModulePath(path, MAX_PATH);
  if (FAILED(hr)) return hr;
  ITypeLib* typeLib;
  hr = GetTypeLib(&typeLib);
  if (FAILED(hr)) return hr;
  hr = ::RegisterTypeLib(typeLib, path, nullptr);
  typeLib->Release();
  if (FAILED(hr)) LogFailure(L"registering the type library", hr);
  return hr;
}

HRESULT ComModule::UnregisterTypeLib() {
  ITypeLib* typeLib;
  HRESULT hr = GetTypeLib(&typeLib);
  if (FAILED(hr)) return hr;
  TLIBATTR* attr;
  hr = typeLib->GetLibAttr(&attr);
  if (SUCCEEDED(hr)) {
    // A library that is not registered is already removed.
    wchar_t guidText[40];
    StringFromGUID2(attr->guid, guidText, 40);
    wchar_t key[96];
    // The version is written in hexadecimal, as the registry keeps it: 1.10 becomes 1.a.
    wsprintfW(key, L"TypeLib\\%s\\%x.%x", guidText, attr->wMajorVerNum, attr->wMinorVerNum);
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &handle) == ERROR_SUCCESS) {
      RegCloseKey(handle);
      hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                               attr->syskind);
    }
    typeLib->ReleaseTLibAttr(attr);
  }
  typeLib->Release();
  if (FAILED(hr)) LogFailure(L"removing the type library", hr);
  return hr;
}

// The app id script runs first, then the classes, then the type library. The first failure ends
// the work and leaves what is already registered in place.
HRESULT ComModule::RegisterServer() {
  if (!m_initialized) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  if (m_info.appIdScript) {
    hr = UpdateRegistryFromScript(m_info.appIdScript, nullptr, true);
    if (FAILED(hr)) return hr;
  }
  // Every class of the table is registered, served yet or not: activating
  // one that is not served answers CLASS_E_CLASSNOTAVAILABLE. No class here
  // belongs to a component category, so a class is its script alone.
  for (size_t i = 0; i < m_info.classCount; ++i) {
    const ClassEntry& entry = m_info.classes[i];
    if (!entry.registryScript) continue;
    hr = UpdateRegistryFromScript(entry.registryScript, entry.oleMisc, true);
    if (FAILED(hr)) return hr;
  }
  return RegisterTypeLib();
}

// Stops at the first failure, so a class script that fails leaves the type library and the app id
// in place.
HRESULT ComModule::UnregisterServer() {
  if (!m_initialized) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  for (size_t i = 0; i < m_info.classCount; ++i) {
    const ClassEntry& entry = m_info.classes[i];
    if (!entry.registryScript) continue;
    hr = UpdateRegistryFromScript(entry.registryScript, entry.oleMisc, false);
    if (FAILED(hr)) return hr;
  }
  hr = UnregisterTypeLib();
  if (FAILED(hr)) return hr;
  if (m_info.appIdScript) hr = UpdateRegistryFromScript(m_info.appIdScript, nullptr, false);
  return hr;
}

}  // namespace winkit
