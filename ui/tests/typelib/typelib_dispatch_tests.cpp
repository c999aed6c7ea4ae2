// Late binding through the type library: member signatures as scripts see
// them, dispatch through ITypeInfo::Invoke on objects built from the
// generated header, and the Handle property that scripts can name but never
// read or write.
#include <gtest/gtest.h>

#include "typelib_support.h"
#include "ui.h"

namespace {

// Compares the library's own descriptions with a table of expected signatures, then drives two
// small stack objects whose IDispatch methods forward to those same descriptions. SetUp loads the
// library for the test and InfoOf looks a description up by GUID. A call on either object goes
// from Invoke to DispInvoke, which uses the description to find the accessor in the object's
// vtable. Both objects borrow the ITypeInfo pointer, so a test has to declare the ComPtr from
// InfoOf before the object and keep it alive longer.
class DispatchTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_lib without
  // checking it.
  void SetUp() override { ASSERT_EQ(S_OK, LoadUiTypeLib(m_lib.Receive())); }

  // The ASSERT macros need a function that returns void, so a failed lookup is recorded with
  // EXPECT and an empty pointer comes back. Callers check it with ASSERT_TRUE before they use it.
  winkit::ComPtr<ITypeInfo> InfoOf(REFGUID id) {
    winkit::ComPtr<ITypeInfo> info;
    EXPECT_EQ(S_OK, m_lib->GetTypeInfoOfGuid(id, info.Receive()));
    return info;
  }

  winkit::ComPtr<ITypeLib> m_lib;
};

// One accessor or method as the dispatch view should describe it. The result and params strings
// use the notation of Describe, so a new row must spell its types that way, for example
// "ptr(VARIANT)" for a VARIANT pointer.
struct SignatureCase {
  const IID* iid;
  const char* member;
  // Tells the two accessors of a read-write property apart, since they share one name.
  INVOKEKIND kind;
  const char* result;
  std::vector<std::string> params;  // a trailing "?" marks an optional one
};

// The dispatch view, as a script binds: a get accessor's [out, retval]
// becomes the result.
const SignatureCase kSignatures[] = {
    {&IID_IBaseDispatch, "Handle", INVOKE_PROPERTYGET, "ptr(void)", {}},
    {&IID_IBaseDispatch, "Handle", INVOKE_PROPERTYPUT, "void", {"ptr(void)"}},
    {&IID_IResourceDispatch, "revision", INVOKE_PROPERTYGET, "I4", {}},
    {&IID_IResourceDispatch, "exists", INVOKE_FUNC, "BOOL", {}},
    {&IID_IResourceDispatch, "duplicate", INVOKE_FUNC, "IDispatch", {}},
    {&IID_IRepositoryDispatch, "version", INVOKE_PROPERTYGET, "UI4", {}},
    {&IID_IRepositoryDispatch, "category", INVOKE_PROPERTYGET, "IDispatch", {"VARIANT"}},
    {&IID_IRepositoryDispatch, "categories", INVOKE_PROPERTYGET, "VARIANT", {}},
    {&IID_ICategoryDispatch, "type", INVOKE_PROPERTYGET, "CategoryTypeEnum", {}},
    {&IID_ICategoryDispatch, "authorizeMethod", INVOKE_PROPERTYPUT, "void", {"AuthorizeMethodEnum"}},
    {&IID_IAlbumDispatch, "categoryId", INVOKE_PROPERTYGET, "BSTR", {}},
    {&IID_IAlbumDispatch, "categoryId", INVOKE_PROPERTYPUT, "void", {"VARIANT"}},
    {&IID_IAlbumDispatch, "createTime", INVOKE_PROPERTYGET, "DATE", {}},
    {&IID_IPictureDispatch, "getCustomImageSize", INVOKE_FUNC, "IDispatch", {"UI4", "UI4"}},
    {&IID_IPictureDispatch, "isImageCached", INVOKE_FUNC, "BOOL", {"PictureImageTypeEnum"}},
    {&IID_IRepositoryView, "Repository", INVOKE_PROPERTYGET, "ptr(IRepositoryDispatch)", {}},
    {&IID_IRepositoryView, "Load", INVOKE_FUNC, "void", {"VARIANT"}},
    {&IID_IRepositoryViewUI, "notifyAction", INVOKE_FUNC, "void", {"I4", "ptr(VARIANT)?", "ptr(VARIANT)?"}},
    {&IID_IRepositoryViewUI, "getAlbumCoverUrl", INVOKE_FUNC, "BSTR", {"VARIANT", "AlbumCoverTypeEnum"}},
    {&IID_IRepositoryNavigatorView, "CurrentCategoryId", INVOKE_PROPERTYGET, "I8", {}},
    {&IID_IRepositoryNavigatorView, "ExpandCategory", INVOKE_FUNC, "void", {"I8", "BOOL"}},
    {&IID_IRepositoryNavigatorView, "CurrentAlbum", INVOKE_PROPERTYGET, "ptr(IAlbumDispatch)", {}},
    {&IID_IPictureInfoView, "AlbumPictureType", INVOKE_PROPERTYPUT, "void", {"UI4"}},
    {&IID_INodeDispatch, "LocalPort", INVOKE_PROPERTYGET, "UI2", {}},
    {&IID_INodeDispatch, "State", INVOKE_PROPERTYGET, "NodeStateEnum", {}},
    {&IID_INodeDispatch, "SignUp", INVOKE_FUNC, "void", {"ptr(INodeAccountInfoDispatch)"}},
    {&IID_INodeDispatch, "ChangePassword", INVOKE_FUNC, "void", {"BSTR", "BSTR", "BSTR"}},
    {&DIID__IRepositoryDispatchEvents, "RepositoryChange", INVOKE_FUNC, "void", {"ptr(IRepositoryDeltaDispatch)"}},
    {&DIID__IRepositoryNavigatorViewEvents, "ContextMenu", INVOKE_FUNC, "void",
     {"I4", "I4", "RepositorySelectionTypeEnum", "I8"}},
    {&DIID__IPictureInfoViewEvents, "ContextMenu", INVOKE_FUNC, "void", {"I4", "I4", "BOOL"}},
    {&DIID__IRepositoryViewEvents, "Action", INVOKE_FUNC, "void", {"I4", "ptr(VARIANT)?", "ptr(VARIANT)?"}},
};

TEST_F(DispatchTest, MembersHaveTheirAutomationTypes) {
  for (const SignatureCase& c : kSignatures) {
    SCOPED_TRACE(c.member);
    winkit::ComPtr<ITypeInfo> info = InfoOf(*c.iid);
    ASSERT_TRUE(info);
    // Declared after info on purpose: its destructor releases the attributes through the raw
    // ITypeInfo pointer, and locals are destroyed in reverse order.
    TypeAttr attr(info.Get());
    bool found = false;
    for (UINT i = 0; i < attr->cFuncs && !found; ++i) {
      FuncDesc f(info.Get(), i);
      // Name and kind must both match. "categoryId" has a get row with result BSTR and a put row
      // that takes a VARIANT, so the name alone could compare the wrong accessor.
      if (MemberName(info.Get(), f->memid) != c.member || f->invkind != c.kind) continue;
      found = true;
      EXPECT_EQ(c.result, Describe(info.Get(), f->elemdescFunc.tdesc));
      std::vector<std::string> params;
      for (SHORT p = 0; p < f->cParams; ++p) {
        const ELEMDESC& e = f->lprgelemdescParam[p];
        // The parentheses keep the conditional apart from the string concatenation. For
        // notifyAction the three parameters come out as "I4", "ptr(VARIANT)?" and "ptr(VARIANT)?".
        params.push_back(Describe(info.Get(), e.tdesc) + (e.paramdesc.wParamFlags & PARAMFLAG_FOPT ? "?" : ""));
      }
      // Comparing whole vectors checks the number and order of the parameters along with their
      // types.
      EXPECT_EQ(c.params, params);
    }
    // Without this a renamed or missing member would pass, because the checks above run only after
    // a match.
    EXPECT_TRUE(found);
  }
}

// The smallest dual object: ISizeDispatch with IDispatch served from the
// library, as ui's objects serve it.
class SizeObject : public ISizeDispatch {
 public:
  // Keeps the ITypeInfo pointer without a reference of its own.
  SizeObject(ITypeInfo* info, ULONG width, ULONG height) : m_info(info), m_width(width), m_height(height) {}

  // Clears the output before refusing an unknown interface, as COM callers expect. Success skips
  // AddRef because the reference count is a constant here.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ISizeDispatch) return E_NOINTERFACE;
    *out = static_cast<ISizeDispatch*>(this);
    return S_OK;
  }
  // The object lives on the test's stack, so its scope decides its lifetime. AddRef and Release
  // return fixed numbers and delete nothing.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { *count = 1; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    // The caller receives a reference that it must release, so one is added before the pointer is
    // handed out.
    m_info->AddRef();
    *out = m_info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispGetIDsOfNames(m_info, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* error, UINT* argError) override {
    // DispInvoke calls through the vtable of the pointer it gets, at the slot the description
    // gives for the DISPID. The cast must therefore name the same interface that m_info describes,
    // or the call would land in a foreign slot.
    return DispInvoke(static_cast<ISizeDispatch*>(this), m_info, id, flags, params, result, error, argError);
  }
  HRESULT STDMETHODCALLTYPE get_width(ULONG* value) override { *value = m_width; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_height(ULONG* value) override { *value = m_height; return S_OK; }

 private:
  ITypeInfo* m_info;
  ULONG m_width;
  ULONG m_height;
};

// The header's vtable and the library's slots agree: each DISPID reaches
// its own accessor.
TEST_F(DispatchTest, InvokeByNameReachesTheHeadersAccessors) {
  winkit::ComPtr<ITypeInfo> info = InfoOf(IID_ISizeDispatch);
  ASSERT_TRUE(info);
  // The two sizes differ so that swapped slots show up as swapped values.
  SizeObject size(info.Get(), 640, 480);

  for (const auto& [name, value] : {std::pair<const char*, ULONG>{"width", 640}, {"height", 480}}) {
    // GetIDsOfNames takes non-const strings, so the name is copied into a BSTR that stays alive
    // across the call.
    winkit::Bstr text(Wide(name));
    LPOLESTR names[] = {text.Get()};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(S_OK, size.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    DISPPARAMS none = {};
    VARIANT result;
    // The result must be a valid empty VARIANT before Invoke writes to it.
    VariantInit(&result);
    ASSERT_EQ(S_OK, size.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                nullptr));
    // A ULONG accessor must arrive as VT_UI4. The tag also says which union member the next line
    // may read.
    EXPECT_EQ(VT_UI4, V_VT(&result)) << name;
    EXPECT_EQ(value, V_UI4(&result)) << name;
  }
}

// Assigning to a get-only property is the standard missing-member error.
TEST_F(DispatchTest, PutOnGetOnlyPropertyIsRefused) {
  winkit::ComPtr<ITypeInfo> info = InfoOf(IID_ISizeDispatch);
  ASSERT_TRUE(info);
  SizeObject size(info.Get(), 1, 1);
  VARIANT value;
  V_VT(&value) = VT_I4;
  V_I4(&value) = 5;
  // Automation requires a property put to label the new value with this reserved DISPID as a named
  // argument.
  DISPID named = DISPID_PROPERTYPUT;
  // The fields are the arguments, the named DISPIDs, the argument count and the named count. The
  // single value is thus also the single named argument.
  DISPPARAMS params = {&value, &named, 1, 1};
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, size.Invoke(0x60020000, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                               &params, nullptr, nullptr, nullptr));
}

// An object with nothing but IBaseDispatch, recording whether a script got
// through to the accessors.
class HandleObject : public IBaseDispatch {
 public:
  // Borrows the description just as SizeObject does, so the caller's ComPtr must outlive this
  // object.
  explicit HandleObject(ITypeInfo* info) : m_info(info) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IBaseDispatch) return E_NOINTERFACE;
    *out = static_cast<IBaseDispatch*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { *count = 1; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    m_info->AddRef();
    *out = m_info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispGetIDsOfNames(m_info, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* error, UINT* argError) override {
    // The pointer must be the IBaseDispatch one, since m_info describes that interface and its
    // slots are used for the call.
    return DispInvoke(static_cast<IBaseDispatch*>(this), m_info, id, flags, params, result, error, argError);
  }
  HRESULT STDMETHODCALLTYPE get_Handle(void** value) override {
    // Counted in both accessors, so a single number shows whether a dispatch got through in either
    // direction.
    ++m_calls;
    *value = m_handle;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handle(void* value) override {
    ++m_calls;
    m_handle = value;
    return S_OK;
  }

  int m_calls = 0;
  // A recognisable non-null start value: if put_Handle ran, the stored pointer would no longer
  // match it. Nothing here dereferences it.
  void* m_handle = reinterpret_cast<void*>(0x12345678);

 private:
  ITypeInfo* m_info;
};

// Asks the descriptions directly, so no object is needed. The six interfaces must all resolve the
// name to DISPID 1, the id that HandleIsNeverDispatched passes to Invoke.
TEST_F(DispatchTest, HandleIsFoundByNameOnEveryRepositoryObject) {
  for (const IID* iid : {&IID_IBaseDispatch, &IID_IResourceDispatch, &IID_IRepositoryDispatch, &IID_ICategoryDispatch,
                         &IID_IAlbumDispatch, &IID_IPictureDispatch}) {
    winkit::ComPtr<ITypeInfo> info = InfoOf(*iid);
    ASSERT_TRUE(info);
    // Placed after the null check because TypeName calls through the pointer.
    SCOPED_TRACE(TypeName(info.Get()));
    winkit::Bstr name(L"Handle");
    LPOLESTR names[] = {name.Get()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(S_OK, info->GetIDsOfNames(names, 1, &id));
    EXPECT_EQ(1, id);
  }
}

// The pointer stays in-process: dispatching Handle never calls the accessor,
// so no script receives or plants a raw pointer.
TEST_F(DispatchTest, HandleIsNeverDispatched) {
  winkit::ComPtr<ITypeInfo> info = InfoOf(IID_IBaseDispatch);
  ASSERT_TRUE(info);
  HandleObject object(info.Get());

  DISPPARAMS none = {};
  VARIANT result;
  VariantInit(&result);
  // Any failure code will do: what counts is that the call is refused, not which HRESULT says so.
  EXPECT_TRUE(FAILED(object.Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                   nullptr)));
  // The result still has the state VariantInit gave it, so no value leaked out beside the error.
  EXPECT_EQ(VT_EMPTY, V_VT(&result));

  VARIANT value;
  V_VT(&value) = VT_I4;
  V_I4(&value) = 0x7777;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  // The put is well formed, with its value named as DISPID_PROPERTYPUT, so a refusal is not caused
  // by a missing label.
  EXPECT_TRUE(FAILED(object.Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                                   nullptr)));

  // Checked after both attempts, so zero covers the get as well as the put.
  EXPECT_EQ(0, object.m_calls);
  EXPECT_EQ(reinterpret_cast<void*>(0x12345678), object.m_handle);
}

}  // namespace
