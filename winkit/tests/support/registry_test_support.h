// Registry helpers shared by the test executables that write class keys
// (the COM layer's and ui.dll's).
#pragma once

#include <windows.h>

#include <string>

// The name of the mutex that RegistryTestLock holds; each executable defines
// its own, so only tests writing the same keys wait for each other.
extern const wchar_t kRegistryTestLockName[];

// Serialises the tests that write the same test keys: ctest runs test cases
// as parallel processes sharing the prefix's registry.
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

// Registry probes under HKEY_CLASSES_ROOT.
bool KeyExists(const std::wstring& path);
// The text value `name` (null: the default value) of a key; "<missing>" when absent.
std::wstring ReadText(const std::wstring& path, const wchar_t* name = nullptr);
