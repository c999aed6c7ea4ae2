// A scratch folder of module libraries copied from the program folder, and
// the process's component manager to register them with.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "component_manager/test_components.h"
#include "module_loader/modules/test_module_api.h"
#include "temp_folder.h"

namespace testing_components {

// Gives each test a scratch folder of its own and the interfaces of the process's component
// manager. SetUp removes what ended processes left behind, creates the folder and then fetches the
// interfaces. Tests copy libraries in with Copy, register them and look at the outcome through
// RegistrationsOf, ContractRegistered and GreetingOf. The test's own folder is not deleted at the
// end, since Windows does not delete the file of a library that is still loaded; a later run
// removes it once this process has ended.
class ModuleFolder : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kModule = L"kelcore_test_module.dll";
  static constexpr const wchar_t* kDeferringModule = L"kelcore_test_deferring_module.dll";
  static constexpr const wchar_t* kPlainLibrary = L"kelcore_test_plain_library.dll";

  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_temp = temp;
    // GetTempPathW ends its path with a backslash, and the joins below add one: "C:\Temp\" becomes
    // "C:\Temp".
    if (!m_temp.empty() && m_temp.back() == L'\\') m_temp.pop_back();
    RemoveStaleFolders();
    // The process ID must follow the prefix directly, because RemoveStaleFolders reads it from
    // there. The tick count tells the tests of one process apart, and CreateDirectoryW fails on a
    // name already taken, so two tests cannot share a folder.
    m_root = m_temp + L"\\kelcore-modules-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount());
    ASSERT_TRUE(CreateDirectoryW(m_root.c_str(), nullptr));
    ASSERT_EQ(KEL_GetComponents(m_components.Receive()), KEL_OK);
    ASSERT_EQ(KEL_GetRegistrar(m_registrar.Receive()), KEL_OK);
    m_legacy =
        kelcore::InterfacePtr<qvILegacyComponentManager>::Adopt(Query<qvILegacyComponentManager>(m_components.Get()));
    m_records =
        kelcore::InterfacePtr<qvIComponentFileRecords>::Adopt(Query<qvIComponentFileRecords>(m_components.Get()));
    ASSERT_TRUE(m_legacy && m_records);
  }

  // A new folder inside the scratch folder.
  std::wstring Folder(const std::wstring& relative) {
    std::wstring path = m_root + L"\\" + relative;
    // CreateDirectoryW makes one level only, so a parent has to be created by an earlier call:
    // "components" before "components\nested".
    EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << "cannot create a folder";
    return path;
  }

  // Copies a library built beside the tests to `relative` in the scratch folder.
  std::wstring Copy(const wchar_t* built, const std::wstring& relative) {
    std::wstring path = m_root + L"\\" + relative;
    EXPECT_TRUE(CopyFileW((ProgramFolder() + L"\\" + built).c_str(), path.c_str(), FALSE)) << "cannot copy";
    return path;
  }

  // How often the copy at `path` ran its registration procedure; -1 when it
  // is not loaded.
  static int32 RegistrationsOf(const std::wstring& path) {
    // The full path tells apart copies of one library in different folders. GetModuleHandleW
    // neither loads the library nor adds a reference, so asking does not change what is measured.
    HMODULE library = GetModuleHandleW(path.c_str());
    if (!library) return -1;
    auto count = reinterpret_cast<TestRegistrationCountProc>(
        reinterpret_cast<void*>(GetProcAddress(library, TEST_REGISTRATION_COUNT_EXPORT)));
    // A library without the export gives -1 too; 0 would mean loaded but never asked to register.
    return count ? count() : -1;
  }

  bool ContractRegistered(const char* contractId) {
    bool registered = false;
    EXPECT_EQ(m_registrar->IsContractIDRegistered(contractId, &registered), KEL_OK);
    return registered;
  }

  // The greeting and a failure code share the return value. A test that expects 42 and gets an
  // error therefore shows the code in its message.
  int32 GreetingOf(const char* contractId) {
    kelcore::InterfacePtr<qvITestGreeter> greeter;
    qvresult rv = m_components->CreateInstanceByContractID(contractId, nullptr, qvITestGreeter::kIID,
                                                           greeter.ReceiveVoid());
    if (KEL_FAILED(rv)) return rv;
    int32 greeting = 0;
    EXPECT_EQ(greeter->Greet(&greeting), KEL_OK);
    return greeting;
  }

  kelcore::InterfacePtr<qvIComponentManager> m_components;
  kelcore::InterfacePtr<qvIComponentRegistrar> m_registrar;
  kelcore::InterfacePtr<qvILegacyComponentManager> m_legacy;
  kelcore::InterfacePtr<qvIComponentFileRecords> m_records;
  std::wstring m_root;

 private:
  // Folders of earlier runs whose process has ended (tests run side by side).
  void RemoveStaleFolders() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((m_temp + L"\\kelcore-modules-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      // In a do-while loop `continue` goes to the condition, so FindNextFileW still moves on.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      // The number ends at the next hyphen: "kelcore-modules-4120-981250" gives 4120.
      const DWORD owner = wcstoul(found.cFileName + wcslen(L"kelcore-modules-"), nullptr, 10);
      if (!ProcessHasEnded(owner)) continue;
      testsupport::RemoveTree(m_temp + L"\\" + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  static bool ProcessHasEnded(DWORD id) {
    // Folders of earlier tests in this same process stay, as their libraries may still be loaded.
    if (id == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true;
    // A process that has ended can still be opened while someone holds a handle to it. The wait of
    // zero length asks whether it has ended without blocking on one that runs.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
  }
  std::wstring m_temp;
};

}  // namespace testing_components
