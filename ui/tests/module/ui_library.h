// ui.dll loaded by name from the program folder, with its exports looked up
// by their plain names, and helpers for the registry tests.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "ui.h"

typedef HRESULT(__stdcall* DllCanUnloadNowFn)();
typedef HRESULT(__stdcall* DllGetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(__stdcall* DllRegisterServerFn)();
typedef HRESULT(__cdecl* UILoadTypeLibFn)(ITypeLib**);
typedef HRESULT(__cdecl* UICreateFn)(void**);

class UiLibrary {
 public:
  UiLibrary() : m_module(LoadLibraryW(L"ui.dll")) {}
  ~UiLibrary() {
    if (m_module) FreeLibrary(m_module);
  }
  UiLibrary(const UiLibrary&) = delete;
  UiLibrary& operator=(const UiLibrary&) = delete;

  HMODULE Module() const { return m_module; }
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
  }
  // The full path of the loaded library.
  std::wstring Path() const;

 private:
  HMODULE m_module;
};

// Serialises the tests that write ui's keys: ctest runs test cases as
// parallel processes, and they share the prefix's registry.
class RegistryTestLock {
 public:
  RegistryTestLock();
  ~RegistryTestLock();
  RegistryTestLock(const RegistryTestLock&) = delete;
  RegistryTestLock& operator=(const RegistryTestLock&) = delete;
  bool Held() const { return m_held; }

 private:
  HANDLE m_mutex;
  bool m_held = false;
};

bool KeyExists(const std::wstring& path);  // under HKEY_CLASSES_ROOT
// A text value (null name: the default value); "<missing>" when absent.
std::wstring ReadText(const std::wstring& path, const wchar_t* name = nullptr);
std::wstring GuidText(REFGUID guid);
