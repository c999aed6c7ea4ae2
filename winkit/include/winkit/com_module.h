// The module object of a COM in-process server (or of any binary that serves
// COM objects): the lock count, the class table with its cached class
// factories, the type library of the module and the registration of the module.
//
// One module object per binary (Module()); Init runs before any object is
// made (DllMain's process attach for a library) and Term when the binary
// unloads. Objects are apartment-threaded; only the lock count, the factory
// cache and the type-information cache are shared between threads.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <stddef.h>

namespace winkit {

class ClassFactory;

// Creates an object of one class with an optional outer object and queries it
// for `iid`. Answers E_POINTER for a null `out`, clears `*out` otherwise.
typedef HRESULT (*CreateFunction)(IUnknown* outer, REFIID iid, void** out);

// One row of a module's class table, in registration order. The table
// belongs to the module's user and must outlive Term().
struct ClassEntry {
  const CLSID* clsid;
  UINT registryScript;    // REGISTRY resource of the class, 0 for none
  CreateFunction create;  // null: the class is not served yet (no factory); it is still registered
  const wchar_t* oleMisc; // OLEMISC replacement of the script, or null
  ClassFactory* factory;  // the cached factory, made on first use; null at first
};

struct ModuleInfo {
  HINSTANCE instance;     // resource and type-library instance
  const GUID* libid;      // the type library in TYPELIB resource 1
  ClassEntry* classes;
  size_t classCount;
  UINT appIdScript;       // REGISTRY resource of the application ID, 0 for none
  const wchar_t* appId;   // APPID replacement of the scripts, or null
};

class ComModule {
 public:
  constexpr ComModule() = default;
  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;

  // Fails (E_OUTOFMEMORY) when the critical section cannot be made.
  HRESULT Init(const ModuleInfo& info);
  // Releases the cached factories and type information. At process exit
  // (`processExit`) other libraries may be gone, so nothing is released.
  void Term(bool processExit);
  bool IsInitialized() const { return m_initialized; }

  LONG Lock() { return InterlockedIncrement(&m_lockCount); }
  LONG Unlock() { return InterlockedDecrement(&m_lockCount); }
  LONG LockCount() const { return m_lockCount; }
  // S_OK when nothing holds the module, else S_FALSE.
  HRESULT CanUnloadNow() const { return m_lockCount == 0 ? S_OK : S_FALSE; }

  HINSTANCE Instance() const { return m_info.instance; }
  const GUID& Libid() const { return *m_info.libid; }
  // The full path of the module file; E_FAIL when it cannot be read or fills
  // the whole buffer.
  HRESULT ModulePath(wchar_t* buffer, DWORD size) const;

  // The cached factory of a served class, queried for `iid`;
  // CLASS_E_CLASSNOTAVAILABLE for a class that is not served.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);
  const ClassEntry* FindClass(REFCLSID clsid) const;

  // The module's type library, loaded from its own file and kept.
  HRESULT GetTypeLib(ITypeLib** out);
  // Type information of an interface or class of the type library, loaded
  // once on first use and kept until Term(). `vtable` asks for the
  // interface half of a dual interface (what ITypeInfo::Invoke needs);
  // for anything else it gives the same type information.
  HRESULT GetTypeInfo(REFGUID guid, bool vtable, ITypeInfo** out);
  // The interface half of dual interface `iid` for ITypeInfo::Invoke of
  // member `id`; DISP_E_MEMBERNOTFOUND when the type library marks an
  // accessor of that member (or of a base interface's member) restricted.
  HRESULT GetInvokeTypeInfo(REFIID iid, DISPID id, ITypeInfo** out);

  // Registers (or removes) the application ID script, then every served
  // class's script, then the type library; removal takes the classes, the
  // type library and then the application ID script. Stops at the first
  // failure and returns it.
  HRESULT RegisterServer();
  HRESULT UnregisterServer();
  // Runs one REGISTRY script of the module with the module's replacements
  // (MODULE, APPID and the given OLEMISC).
  HRESULT UpdateRegistryFromScript(UINT script, const wchar_t* oleMisc, bool install);

 private:
  struct TypeInfoEntry;

  // The entry of `guid`, loaded when missing; called with m_lock held.
  HRESULT FindTypeInfo(REFGUID guid, TypeInfoEntry** out);

  HRESULT RegisterTypeLib();
  HRESULT UnregisterTypeLib();

  ModuleInfo m_info{};
  LONG m_lockCount = 0;
  bool m_initialized = false;
  CRITICAL_SECTION m_lock{};
  ITypeLib* m_typeLib = nullptr;
  TypeInfoEntry* m_typeInfos = nullptr;
};

// The module object of this binary.
ComModule& Module();

}  // namespace winkit
