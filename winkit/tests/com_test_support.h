// Helpers of the COM layer's tests: the module set-up, a recording event
// sink, an outer object for aggregation and registry probes.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <vector>

#include "registry_test_support.h"
#include "winkit/com_module.h"
#include "winkit/com_ptr.h"

// Resources of the test executable.
constexpr UINT kAppIdScript = 101;
constexpr UINT kTestWidgetScript = 201;
constexpr UINT kTestSealedScript = 202;
constexpr wchar_t kTestAppId[] = L"{E3A4AFF7-C797-4B9C-A7C2-B3FDE0270A92}";
constexpr wchar_t kTestOleMisc[] = L"131473";

// An event sink that records each call as "<name>:<dispid>:<first I4 argument>".
class RecordingSink final : public IDispatch {
 public:
  RecordingSink(const wchar_t* name, std::vector<std::wstring>* log, REFIID events)
      : m_name(name), m_log(log), m_events(events) {}
  // Called inside each event, after it is recorded.
  std::function<void()> onEvent;
  ULONG References() const { return m_refCount; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refCount; }  // lives on the test's stack
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override;

 private:
  std::wstring m_name;
  std::vector<std::wstring>* m_log;
  IID m_events;
  ULONG m_refCount = 0;
};

// An outer object that aggregates an inner one and hands it every interface
// but IUnknown.
class OuterObject final : public IUnknown {
 public:
  OuterObject() = default;
  ~OuterObject();
  IUnknown* inner = nullptr;
  ULONG References() const { return m_refCount; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refCount; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refCount; }  // lives on the test's stack

 private:
  ULONG m_refCount = 1;
};

// Registry probes under HKEY_CLASSES_ROOT beside those of registry_test_support.h.
void DeleteTree(const std::wstring& path);

// The full path of the test executable.
std::wstring ModuleFileName();
