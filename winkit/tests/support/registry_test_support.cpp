/*
 * Takes a named mutex for the lifetime of a lock object, and reads keys and text values under
 * HKEY_CLASSES_ROOT.
 */
#include "registry_test_support.h"

RegistryTestLock::RegistryTestLock() : m_mutex(CreateMutexW(nullptr, FALSE, kRegistryTestLockName)) {
  if (!m_mutex) return;
  DWORD wait = WaitForSingleObject(m_mutex, 60000);
  // An abandoned mutex, whose owner ended without releasing it, is owned by this thread all the
  // same and must be released too.
  m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

RegistryTestLock::~RegistryTestLock() {
  if (m_held) ReleaseMutex(m_mutex);
  if (m_mutex) CloseHandle(m_mutex);
}

bool KeyExists(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD size = sizeof(buffer);
  if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return L"<missing>";
  }
  return buffer;
}
