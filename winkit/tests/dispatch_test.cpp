// The dual IDispatch served from the type library, and IProvideClassInfo2.
#include <gtest/gtest.h>

#include <winkit/create_instance.h>

#include "com_test_support.h"
#include "test_widget.h"
#include "winkit_test.h"

namespace {

// Each test starts with its own TestWidget, held only through IDispatch, so whatever a test checks
// has gone through the dispatch part.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use m_dispatch without
    // checking it for null.
    ASSERT_EQ(winkit::CreateInstance<TestWidget>(IID_IDispatch, m_dispatch.Receive()), S_OK);
  }

  // Looks a single name up and hands its id back. It uses EXPECT_EQ because the ASSERT macros
  // return without a value and so don't compile in a function that returns one.
  DISPID IdOf(const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // The odd start value matches no id the tests expect, so a lookup that succeeds without
    // writing the id still shows up.
    DISPID id = 12345;
    EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    return id;
  }

  winkit::ComPtr<IDispatch> m_dispatch;
};

}  // namespace

// Add belongs to ITestBase, the interface ITestWidget derives from.
TEST_F(DispatchTest, InvokeByNameCallsTheMethod) {
  DISPID add = IdOf(L"Add");
  EXPECT_EQ(add, 2);
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  V_VT(&args[1]) = VT_I4;  // a: arguments go last to first
  V_I4(&args[1]) = 40;
  V_VT(&args[0]) = VT_BSTR;  // b, as text: the type library's types coerce it
  V_BSTR(&args[0]) = SysAllocString(L"2");
  // Two arguments and no named ones. Add is therefore called as 40 + 2, with the text "2" turned
  // into a number first, and gives the VT_I4 value 42.
  DISPPARAMS params = {args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(m_dispatch->Invoke(add, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                               nullptr),
            S_OK);
  EXPECT_EQ(V_VT(&result), VT_I4);
  EXPECT_EQ(V_I4(&result), 42);
  // Invoke leaves the arguments to the caller. Only this one owns memory; the other argument and
  // the result are plain integers.
  VariantClear(&args[0]);
}

TEST_F(DispatchTest, PropertyPutAndGetByName) {
  DISPID name = IdOf(L"name");  // names are found in any case
  EXPECT_EQ(name, 1);
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = SysAllocString(L"gadget");
  // A property put must pass the new value as a named argument with this id, hence the counts 1
  // and 1 in the DISPPARAMS below.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put = {&value, &named, 1, 1};
  ASSERT_EQ(m_dispatch->Invoke(name, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr,
                               nullptr),
            S_OK);
  // The caller's string is freed before the property is read, so the text compared below has to
  // come from a string of the widget's own.
  VariantClear(&value);

  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(m_dispatch->Invoke(name, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                               nullptr),
            S_OK);
  // This check is fatal because V_BSTR would read another member of the union as a string pointer
  // if the type were different.
  ASSERT_EQ(V_VT(&result), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&result), L"gadget");
  VariantClear(&result);
}

TEST_F(DispatchTest, FailuresOfTheDispatchPart) {
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  DISPID id = 0;
  EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  // The id starts at 0, so DISPID_UNKNOWN here proves that the failed lookup wrote its output.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // The name is still unknown in this call, so the expected code also fixes the order: the
  // reserved interface id is checked before the name.
  EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_ITestWidget, unknown, 1, LOCALE_USER_DEFAULT, &id),
            DISP_E_UNKNOWNINTERFACE);

  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(m_dispatch->Invoke(999, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                               nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Add is also short of two arguments here, yet the wrong interface id decides the result. The
  // next call passes IID_NULL and gets as far as the argument count.
  EXPECT_EQ(m_dispatch->Invoke(2, IID_ITestWidget, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                               nullptr),
            DISP_E_UNKNOWNINTERFACE);
  UINT badArg = 99;
  EXPECT_EQ(m_dispatch->Invoke(2, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, &badArg),
            DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchTest, TypeInfoIsTheInterfacesAndIsLoadedOnce) {
  UINT count = 0;
  ASSERT_EQ(m_dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  winkit::ComPtr<ITypeInfo> first, second;
  ASSERT_EQ(m_dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, first.Receive()), S_OK);
  TYPEATTR* attr;
  ASSERT_EQ(first->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, IID_ITestWidget));
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  // The attribute block belongs to the type info and must go back to the same one that handed it
  // out.
  first->ReleaseTypeAttr(attr);

  winkit::ComPtr<IDispatch> other;
  ASSERT_EQ(winkit::CreateInstance<TestWidget>(IID_IDispatch, other.Receive()), S_OK);
  ASSERT_EQ(other->GetTypeInfo(0, LOCALE_USER_DEFAULT, second.Receive()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());  // one cached description for every object

  // A raw pointer with a bogus value, since a ComPtr would try to release it. Index 1 is just past
  // the single type info counted above, and the failed call must still null the output.
  ITypeInfo* none = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(m_dispatch->GetTypeInfo(1, LOCALE_USER_DEFAULT, &none), DISP_E_BADINDEX);
  EXPECT_EQ(none, nullptr);
}

TEST(ProvideClassInfo, ClassInfoAndDefaultSource) {
  winkit::ComPtr<IProvideClassInfo2> info;
  ASSERT_EQ(winkit::CreateInstance<TestWidget>(IID_IProvideClassInfo2, info.Receive()), S_OK);
  winkit::ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(info->GetClassInfo(coclass.Receive()), S_OK);
  TYPEATTR* attr;
  ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_TestWidget));
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  coclass->ReleaseTypeAttr(attr);
  EXPECT_EQ(info->GetClassInfo(nullptr), E_POINTER);

  GUID guid = GUID_NULL;
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid), S_OK);
  EXPECT_TRUE(IsEqualGUID(guid, DIID__ITestWidgetEvents));
  // Filled with a real id first, so that GUID_NULL afterwards can only mean the failing call
  // cleared it.
  guid = IID_ITestWidget;
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID + 1, &guid), E_FAIL);
  EXPECT_TRUE(IsEqualGUID(guid, GUID_NULL));
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, nullptr), E_POINTER);
}

// Restricted members are refused by the dispatch layer itself, and so is a
// member the class lists as refused; the vtable still reaches both.
TEST_F(DispatchTest, InvokeRefusesRestrictedAndListedMembersWhileTheVtableWorks) {
  winkit::ComPtr<ITestWidget> widget;
  ASSERT_EQ(m_dispatch->QueryInterface(IID_ITestWidget, widget.ReceiveVoid()), S_OK);
  // The cast reaches the test class behind the interface, for its call counter. It takes no
  // reference, so object is valid only as long as widget or m_dispatch holds the widget.
  TestWidget* object = static_cast<TestWidget*>(widget.Get());
  EXPECT_EQ(IdOf(L"Secret"), 5);  // a script may name it

  struct Case {
    DISPID id;
    WORD flags;
    HRESULT expected;
  };
  // Member 5 is reported as not found, member 6 as access denied. Both are tried with the get flag
  // alone and combined with the method flag, so that adding a flag doesn't get round the refusal.
  const Case refused[] = {
      {5, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
      {5, DISPATCH_METHOD | DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
      {0x60000000, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},  // IUnknown's QueryInterface, restricted in stdole
      {6, DISPATCH_PROPERTYGET, E_ACCESSDENIED},
      {6, DISPATCH_METHOD | DISPATCH_PROPERTYGET, E_ACCESSDENIED},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.id);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(m_dispatch->Invoke(c.id, IID_NULL, LOCALE_USER_DEFAULT, c.flags, &none, &result, nullptr, nullptr),
              c.expected);
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
  }
  // No accessor ran during the refused calls. This zero is also the base for the count at the end
  // of the test.
  EXPECT_EQ(object->m_accessorCalls, 0);

  // The refusal is the layer's own decision, whatever the platform's
  // dispatcher would do after it.
  winkit::ComPtr<ITypeInfo> info;
  EXPECT_EQ(winkit::Module().GetInvokeTypeInfo(IID_ITestWidget, 5, info.Receive()), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(info.Get(), nullptr);
  EXPECT_EQ(winkit::Module().GetInvokeTypeInfo(IID_ITestWidget, 0x60010000, info.Receive()), DISP_E_MEMBERNOTFOUND);
  // Member 6 does get a type info, although reading it was denied above. The class's own list is
  // thus applied apart from this lookup, which refuses only the restricted ids.
  EXPECT_EQ(winkit::Module().GetInvokeTypeInfo(IID_ITestWidget, 6, info.Receive()), S_OK);
  EXPECT_NE(info.Get(), nullptr);

  // Writing the listed member is not refused.
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = 4321;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put = {&value, &named, 1, 1};
  EXPECT_EQ(m_dispatch->Invoke(6, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr,
                               nullptr),
            S_OK);

  LONG read = 0;
  EXPECT_EQ(widget->get_Secret(&read), S_OK);
  EXPECT_EQ(read, 77);
  EXPECT_EQ(widget->get_Pin(&read), S_OK);
  EXPECT_EQ(read, 4321);
  // Three calls since the zero above: the put through Invoke and the two getters through the
  // vtable. The 4321 written by the first is what get_Pin read.
  EXPECT_EQ(object->m_accessorCalls, 3);
}
