// A key of the tests' own under HKEY_CURRENT_USER\Software, removed with
// everything below it when the test ends, and raw registry writes that
// bypass the code under test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "strings/text_fixture.h"

namespace registrytest {


// Fixture whose tests each get a fresh registry key. Tests plant or inspect values through m_raw
// and RawSet, and run the code under test through the object from OpenTestKey; both reach the same
// key.
class TestKey : public ::testing::Test {
 protected:
  void SetUp() override {
    static int next = 0;
    // The process id separates test programs running at once and the counter separates tests
    // within one, so process 1234 uses names ending in -1234-0, then -1234-1.
    m_path = L"Software\\TovemoKelcoreTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(next++);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_raw,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // The handle stays null when SetUp could not create the key, and TearDown still runs then.
    if (m_raw) RegCloseKey(m_raw);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    HKEY gone = nullptr;
    // The result of the delete is not looked at; this open has to fail to prove that the key is
    // gone.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
  }

  // A key object opened on the test key.
  kelcore::InterfacePtr<qvIWindowsRegKey> OpenTestKey(qvresult (*construct)(qvIBase*, const qvID&, void**) = nullptr) {
    kelcore::InterfacePtr<qvIWindowsRegKey> key;
    // A given construct function makes the object directly; otherwise the component manager makes
    // it by contract ID.
    if (construct) {
      construct(nullptr, qvIWindowsRegKey::kIID, key.ReceiveVoid());
    } else {
      kelcore::InterfacePtr<qvIComponentManager> components;
      if (KEL_SUCCEEDED(KEL_GetComponents(components.Receive())))
        components->CreateInstanceByContractID(KEL_WINDOWS_REG_KEY_CONTRACTID, nullptr, qvIWindowsRegKey::kIID,
                                               key.ReceiveVoid());
    }
    // Failed creation is handed to the caller as a null pointer, with no test failure recorded
    // here.
    if (!key) return key;
    Text16 path(m_path.c_str());
    EXPECT_EQ(key->Open(HKEY_CURRENT_USER, &path.m_c, KEY_ALL_ACCESS), KEL_OK);
    return key;
  }

  // The size is in bytes and the data goes in as given, so a test can store a string without its
  // terminator.
  void RawSet(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(m_raw, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }

  std::wstring m_path;
  HKEY m_raw = nullptr;
};

inline std::wstring ReadString(qvIWindowsRegKey* key, const wchar_t* name, qvresult* rv) {
  // The preset text shows whether a read replaced the output, even when it returned an error.
  Text16 valueName(name), value(L"stale");
  *rv = key->ReadStringValue(&valueName.m_c, &value.m_c);
  return value.Str();
}

}  // namespace registrytest
