/*
 * Sets up the COM module for the test run and implements the sink and the outer object that the
 * tests use. The environment registers itself during static initialisation, so the module is ready
 * before the first test and ended after the last. RecordingSink turns each event into a log line,
 * and OuterObject passes queries other than IUnknown to its inner object.
 */
#include "com_test_support.h"

#include <gtest/gtest.h>

#include <winkit/create_instance.h>

#include "test_widget.h"
#include "winkit_test.h"

namespace {

winkit::ClassEntry g_classes[] = {
    {&CLSID_TestWidget, kTestWidgetScript, &winkit::CreateInstance<TestWidget>, kTestOleMisc, nullptr},
    {&CLSID_TestSealed, kTestSealedScript, &winkit::CreateInstance<TestSealed>, nullptr, nullptr},
};

// The module of the test executable: its TYPELIB resource 1 is the test library.
class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The count of 2 must match the number of entries in g_classes.
    winkit::ModuleInfo info = {GetModuleHandleW(nullptr), &LIBID_WinkitTestLib, g_classes, 2, kAppIdScript,
                               kTestAppId};
    ASSERT_EQ(winkit::Module().Init(info), S_OK);
  }
  void TearDown() override { winkit::Module().Term(false); }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace

STDMETHODIMP RecordingSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The event interface is answered with the plain IDispatch pointer, since events arrive through
  // Invoke.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) && !IsEqualIID(iid, m_events)) {
    return E_NOINTERFACE;
  }
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP RecordingSink::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

STDMETHODIMP RecordingSink::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) {
  std::wstring entry = m_name + L":" + std::to_wstring(id);
  // DISPPARAMS holds arguments in reverse, so the first one is last in rgvarg. Event 1 with the
  // argument 7 on sink a gives "a:1:7".
  if (params && params->cArgs > 0 && V_VT(&params->rgvarg[params->cArgs - 1]) == VT_I4) {
    entry += L":" + std::to_wstring(V_I4(&params->rgvarg[params->cArgs - 1]));
  }
  // Unexpected call details are appended, so a test that compares log lines fails on them.
  if (!IsEqualIID(iid, IID_NULL)) entry += L":not-IID_NULL";
  if (flags != DISPATCH_METHOD) entry += L":not-a-method";
  if (locale != LOCALE_USER_DEFAULT) entry += L":locale";
  if (result) entry += L":result-asked";
  m_log->push_back(entry);
  if (onEvent) onEvent();
  return S_OK;
}

OuterObject::~OuterObject() {
  if (inner) inner->Release();
}

STDMETHODIMP OuterObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  // An inner interface obtained this way counts its references on this outer object.
  return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
}

const wchar_t kRegistryTestLockName[] = L"WinkitComRegistryTests";

void DeleteTree(const std::wstring& path) { RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str()); }

std::wstring ModuleFileName() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}
