// Helpers of the directory service tests: a private service per test, a
// provider that answers from a table, environment and registry overrides
// that are put back afterwards.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "files/file_test_support.h"
#include "services/directory_service.h"
#include "kelcore.h"
#include "services/system_locations.h"

namespace dirtest {

using filetest::PathOf;
using filetest::TempFolder;

// A path without its trailing backslash, as the local file keeps it.
inline std::wstring Trimmed(std::wstring path) {
  if (path.size() > 2 && path.back() == L'\\') path.pop_back();
  if (path.size() == 3 && path[1] == L':' && path[2] == L'\\') path.pop_back();
  return path;
}

inline std::wstring ExecutableFolder() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  std::wstring path(buffer, length);
  return path.substr(0, path.rfind(L'\\'));
}

// True when the text cannot be written in the ANSI code page.
inline bool OutsideAnsiCodePage(const std::wstring& text) {
  BOOL lost = FALSE;
  char buffer[MAX_PATH * 4];
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, buffer, sizeof(buffer),
                      nullptr, &lost);
  return lost != FALSE;
}

// Sets (or, for null, removes) an environment variable until the end of the scope.
class EnvOverride {
 public:
  EnvOverride(const wchar_t* name, const wchar_t* value) : m_name(name) {
    wchar_t buffer[32768];
    DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    m_had = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (m_had) m_old.assign(buffer, length);
    SetEnvironmentVariableW(name, value);
  }
  ~EnvOverride() { SetEnvironmentVariableW(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::wstring m_name;
  std::wstring m_old;
  bool m_had = false;
};

// A provider answering keys from a table of paths; records what it is asked.
class TableProvider final : public qvIDirectoryListProvider {
 public:
  struct List {
    std::vector<std::wstring> paths;
    qvresult result;
  };

  std::map<std::string, std::wstring> files;
  std::map<std::string, List> lists;
  bool persistent = true;
  std::vector<std::string> asked;

  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIBase::kIID || iid == qvIDirectoryProvider::kIID ||
        iid == qvIDirectoryListProvider::kIID) {
      *out = static_cast<qvIDirectoryListProvider*>(this);
      AddRef();
      return KEL_OK;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  uint32 __stdcall AddRef() override { return ++m_refs; }
  uint32 __stdcall Release() override {
    uint32 n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  qvresult __stdcall GetFile(const char* key, bool* persistentOut, qvIFile** out) override {
    asked.push_back(key);
    *out = nullptr;
    auto it = files.find(key);
    if (it == files.end()) return KEL_E_FAIL;
    *persistentOut = persistent;
    auto file = filetest::NewFile(it->second, true);
    *out = file.Get();
    if (*out) (*out)->AddRef();
    return *out ? KEL_OK : KEL_E_FAIL;
  }
  qvresult __stdcall GetFiles(const char* key, qvIEnumerator** out) override;

 private:
  ~TableProvider() = default;
  uint32 m_refs = 1;
};

// An enumerator over local files made from paths.
class PathEnumerator final : public qvIEnumerator {
 public:
  explicit PathEnumerator(std::vector<std::wstring> paths) : m_paths(std::move(paths)) {}
  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    if (iid == qvIBase::kIID || iid == qvIEnumerator::kIID) {
      *out = static_cast<qvIEnumerator*>(this);
      AddRef();
      return KEL_OK;
    }
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  uint32 __stdcall AddRef() override { return ++m_refs; }
  uint32 __stdcall Release() override {
    uint32 n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  qvresult __stdcall HasMoreElements(bool* out) override {
    *out = m_next < m_paths.size();
    return KEL_OK;
  }
  qvresult __stdcall GetNext(qvIBase** out) override {
    *out = nullptr;
    if (m_next >= m_paths.size()) return KEL_E_FAIL;
    auto file = filetest::NewFile(m_paths[m_next++], true);
    *out = file.Get();
    if (*out) (*out)->AddRef();
    return KEL_OK;
  }

 private:
  ~PathEnumerator() = default;
  std::vector<std::wstring> m_paths;
  size_t m_next = 0;
  uint32 m_refs = 1;
};

inline qvresult __stdcall TableProvider::GetFiles(const char* key, qvIEnumerator** out) {
  asked.push_back(std::string("list:") + key);
  *out = nullptr;
  auto it = lists.find(key);
  if (it == lists.end()) return KEL_E_FAIL;
  *out = new PathEnumerator(it->second.paths);
  return it->second.result;
}

// The paths of every element of an enumerator, in order.
inline std::vector<std::wstring> PathsOf(qvIEnumerator* list) {
  std::vector<std::wstring> paths;
  bool more = false;
  while (list->HasMoreElements(&more) >= 0 && more) {
    kelcore::InterfacePtr<qvIBase> element;
    if (list->GetNext(element.Receive()) < 0) break;
    kelcore::InterfacePtr<qvIFile> file;
    if (element && element->QueryInterface(qvIFile::kIID, file.ReceiveVoid()) >= 0)
      paths.push_back(PathOf(file.Get()));
    if (paths.size() > 100) break;  // a list that never ends
  }
  return paths;
}

// A service of its own for one test, with the shell's folder lookup loaded.
class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kelcore::SpecialFoldersStartup();
    ASSERT_EQ(KEL_OK, kelcore::qvDirectoryService::Create(m_service.Receive()));
  }
  void TearDown() override {
    m_service.Reset();
    kelcore::SpecialFoldersShutdown();
  }

  // The location of key; rv receives the result.
  kelcore::InterfacePtr<qvIFile> Location(const char* key, qvresult* rv = nullptr) {
    kelcore::InterfacePtr<qvIFile> file;
    qvresult result = m_service->Get(key, qvIFile::kIID, file.ReceiveVoid());
    if (rv) *rv = result;
    return file;
  }
  std::wstring PathFor(const char* key) {
    qvresult rv = KEL_OK;
    kelcore::InterfacePtr<qvIFile> file = Location(key, &rv);
    if (KEL_FAILED(rv) || !file) return L"<failed " + std::to_wstring(uint32(rv)) + L">";
    return PathOf(file.Get());
  }
  // A new table provider registered with the service (the test keeps a
  // pointer; the service holds it).
  TableProvider* AddProvider() {
    auto* provider = new TableProvider;
    EXPECT_EQ(KEL_OK, m_service->RegisterProvider(provider));
    provider->Release();
    return provider;
  }

  kelcore::InterfacePtr<kelcore::qvDirectoryService> m_service;
};

}  // namespace dirtest
