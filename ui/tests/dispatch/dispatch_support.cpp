/*
 * Drives COM dispatch objects by name for the tests and records the events they fire. A global
 * test environment, registered before main runs, starts COM and the framework ahead of the first
 * test and ends them after the last. The by-name calls share one path: IdOf resolves the name,
 * InvokeByName passes the DISPID to Invoke, and TextByName and BoolByName turn the resulting
 * VARIANT into plain values. Advise connects a ChangeSink to an object, whose events then arrive
 * in ChangeSink::Invoke, which reads the delta through the same by-name calls.
 */
#include "dispatch_support.h"

#include <objbase.h>

#include "kelaux/component_ids.h"

namespace {

// The framework as the main program starts it, with kelaux registered from
// the program folder; COM for the thread.
class FrameworkEnvironment : public ::testing::Environment {
 public:
  // RegisterModule comes last because it asks the running framework for its services. A failed
  // ASSERT leaves SetUp at once, so no later step runs on a half-started framework. SUCCEEDED also
  // accepts S_FALSE, the answer when the thread already has COM.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(KEL_Init(&m_services, nullptr, nullptr, nullptr, 0), KEL_OK);
    ASSERT_EQ(RegisterModule("kelaux.dll"), KEL_OK);
  }
  // Undoes SetUp in reverse, so the framework shuts down while the thread still has COM.
  void TearDown() override {
    KEL_Shutdown(m_services);
    CoUninitialize();
  }

 private:
  qvIServiceManager* m_services = nullptr;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

// A null `attached` leaves the new object without a handle. The checks are EXPECT because ASSERT
// needs a function returning void; after a failed create the caller may get a null pointer.
template <class I>
kelcore::InterfacePtr<I> Created(HRESULT (*create)(I**), void* attached) {
  kelcore::InterfacePtr<I> object;
  EXPECT_EQ(create(object.Receive()), S_OK);
  if (object && attached) {
    EXPECT_EQ(object->put_Handle(attached), S_OK);
  }
  return object;
}

HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, DISPPARAMS* params, VARIANT* result) {
  DISPID id = IdOf(object, name);
  if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, nullptr, nullptr);
}

BOOL CALLBACK FindRepositoryWindowProc(HWND window, LPARAM found) {
  wchar_t name[64];
  if (GetClassNameW(window, name, 64) && wcscmp(name, L"TovemoRepositoryMessageWindow") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
  }
  // Going on after a match means the last matching window in enumeration order is the one left in
  // `found`.
  return TRUE;
}

}  // namespace

qvresult RegisterModule(const char* fileName) {
  kelcore::InterfacePtr<qvIServiceManager> services;
  qvresult rv = KEL_GetServices(services.Receive());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIProperties> directory;
  rv = services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                        directory.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIFile> file;
  // `file` starts as the folder; AppendNative below turns the same object into the path of the
  // module.
  rv = directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  qvStringContainer name;
  KEL_StringAlloc(&name, fileName, KEL_STRING_MEASURE, 0);
  rv = file->AppendNative(&name);
  // Freed before rv is looked at, so the failure return does not leak the container.
  KEL_StringFree(&name);
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  rv = KEL_GetRegistrar(registrar.Receive());
  if (KEL_FAILED(rv)) return rv;
  return registrar->AutoRegister(file.Get());
}

kelcore::InterfacePtr<IRepositoryDispatch> NewRepositoryDispatch() {
  return Created(&UICreateRepositoryDispatch, nullptr);
}
kelcore::InterfacePtr<ICategoryDispatch> NewCategoryDispatch(repos::ICategory* attached) {
  return Created(&UICreateCategoryDispatch, attached);
}
kelcore::InterfacePtr<IAlbumDispatch> NewAlbumDispatch(repos::IAlbum* attached) {
  return Created(&UICreateAlbumDispatch, attached);
}
kelcore::InterfacePtr<IPictureDispatch> NewPictureDispatch(repos::IPicture* attached) {
  return Created(&UICreatePictureDispatch, attached);
}

DISPID IdOf(IDispatch* object, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
  return id;
}

HRESULT GetByName(IDispatch* object, const wchar_t* name, VARIANT* result, VARIANT* argument) {
  DISPPARAMS params = {argument, nullptr, argument ? 1u : 0u, 0};
  // Both flags go together, as from a script whose syntax does not tell reading a property from
  // calling a method.
  return InvokeByName(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &params, result);
}

HRESULT PutByName(IDispatch* object, const wchar_t* name, VARIANT* value) {
  // Invoke expects the new value of a property as a named argument with this ID, not as a
  // positional one.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {value, &named, 1, 1};
  return InvokeByName(object, name, DISPATCH_PROPERTYPUT, &params, nullptr);
}

HRESULT CallByName(IDispatch* object, const wchar_t* name, VARIANT* result) {
  DISPPARAMS params = {nullptr, nullptr, 0, 0};
  return InvokeByName(object, name, DISPATCH_METHOD, &params, result);
}

std::wstring TextByName(IDispatch* object, const wchar_t* name) {
  Variant value;
  // The markers in angle brackets keep a failed read apart from a property that is really empty.
  if (FAILED(GetByName(object, name, value.Ptr()))) return L"<failed>";
  if (value.Type() == VT_EMPTY || value.Type() == VT_NULL) return L"";
  Variant text;
  // Numbers and booleans become text here as well: a VT_I4 of 7 gives "7".
  if (FAILED(VariantChangeType(text.Ptr(), value.Ptr(), 0, VT_BSTR))) return L"<not text>";
  return std::wstring(V_BSTR(text.Ptr()), SysStringLen(V_BSTR(text.Ptr())));
}

bool BoolByName(IDispatch* object, const wchar_t* name) {
  Variant value;
  if (FAILED(GetByName(object, name, value.Ptr())) || value.Type() != VT_BOOL) return false;
  // VARIANT_TRUE is -1, so a VT_BOOL holding 1 reads as false.
  return V_BOOL(value.Ptr()) == VARIANT_TRUE;
}

// The pointers are borrowed: no reference is added, so they hold only while the array does. An
// element that is not VT_DISPATCH gives null, which keeps the indexes in step with `types`.
std::vector<IDispatch*> Elements(const VARIANT& array, std::vector<VARTYPE>* types) {
  std::vector<IDispatch*> elements;
  if (V_VT(&array) != (VT_ARRAY | VT_VARIANT) || !V_ARRAY(&array)) return elements;
  SAFEARRAY* values = V_ARRAY(&array);
  // These bounds describe an empty array, so the loop below runs zero times for it; bounds 0 and 2
  // give three elements.
  LONG low = 0, high = -1;
  SafeArrayGetLBound(values, 1, &low);
  SafeArrayGetUBound(values, 1, &high);
  EXPECT_EQ(low, 0);
  VARIANT* data = nullptr;
  if (FAILED(SafeArrayAccessData(values, reinterpret_cast<void**>(&data)))) return elements;
  for (LONG i = 0; i <= high - low; ++i) {
    elements.push_back(V_VT(&data[i]) == VT_DISPATCH ? V_DISPATCH(&data[i]) : nullptr);
    if (types) types->push_back(V_VT(&data[i]));
  }
  SafeArrayUnaccessData(values);
  return elements;
}

HWND FindRepositoryWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindRepositoryWindowProc, reinterpret_cast<LPARAM>(&found));
  return found;
}

STDMETHODIMP ChangeSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The event interface is a dispinterface and so has the vtable of IDispatch; one pointer serves
  // all three IDs.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
      !IsEqualIID(iid, DIID__IRepositoryDispatchEvents)) {
    return E_NOINTERFACE;
  }
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP ChangeSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO*, UINT*) {
  // The values follow the field order of Call, so a new field there needs its place here.
  Call call = {GetCurrentThreadId(), id, flags, params ? params->cArgs : 0, result != nullptr, L""};
  if (params && params->cArgs == 1 && V_VT(&params->rgvarg[0]) == VT_DISPATCH) {
    lastDelta = kelcore::InterfacePtr<IDispatch>(V_DISPATCH(&params->rgvarg[0]));
    Variant deltas;
    if (SUCCEEDED(GetByName(V_DISPATCH(&params->rgvarg[0]), L"categoryDeltas", deltas.Ptr()))) {
      for (IDispatch* delta : Elements(deltas.Get())) {
        if (!call.categoryIds.empty()) call.categoryIds += L",";
        call.categoryIds += delta ? TextByName(delta, L"categoryId") : L"?";
      }
    }
  }
  // Recorded before onChange runs, so the callback already finds this call in `calls`.
  calls.push_back(call);
  if (onChange) onChange();
  return S_OK;
}

DWORD Advise(IRepositoryDispatch* repository, IUnknown* sink) {
  kelcore::InterfacePtr<IConnectionPointContainer> container =
      Query<IConnectionPointContainer>(repository, IID_IConnectionPointContainer);
  EXPECT_TRUE(container);
  if (!container) return 0;
  kelcore::InterfacePtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(DIID__IRepositoryDispatchEvents, point.Receive()), S_OK);
  DWORD cookie = 0;
  if (point) {
    EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
  }
  return cookie;
}
