/*
 * Gives the loaded module's file path, and GUIDs as text: 38 characters and a terminator, inside
 * 40.
 */
#include "ui_library.h"

std::wstring UiLibrary::Path() const {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(m_module, path, MAX_PATH);
  return std::wstring(path, length);
}

const wchar_t kRegistryTestLockName[] = L"TovemoUiModuleRegistryTests";

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}
