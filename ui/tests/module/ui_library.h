// ui.dll loaded by name from the program folder, with its exports looked up
// by their plain names, and helpers for the registry tests.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "registry_test_support.h"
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

std::wstring GuidText(REFGUID guid);
