// The two account records: their BSTR properties, their identity and their
// use from script.
#include "node_support.h"

namespace {

using Getter = HRESULT (STDMETHODCALLTYPE INodeAccountInfoDispatch::*)(BSTR*);
using Putter = HRESULT (STDMETHODCALLTYPE INodeAccountInfoDispatch::*)(BSTR);

// One row per property, so a single loop can run the same checks through member pointers. The name
// only labels a failure.
struct Property {
  const wchar_t* name;
  Getter get;
  Putter put;
};

const Property kProperties[] = {
    {L"Username", &INodeAccountInfoDispatch::get_Username, &INodeAccountInfoDispatch::put_Username},
    {L"password", &INodeAccountInfoDispatch::get_password, &INodeAccountInfoDispatch::put_password},
    {L"EmailAddress", &INodeAccountInfoDispatch::get_EmailAddress, &INodeAccountInfoDispatch::put_EmailAddress},
    {L"FullName", &INodeAccountInfoDispatch::get_FullName, &INodeAccountInfoDispatch::put_FullName},
    {L"CountryCode", &INodeAccountInfoDispatch::get_CountryCode, &INodeAccountInfoDispatch::put_CountryCode},
    {L"Gender", &INodeAccountInfoDispatch::get_Gender, &INodeAccountInfoDispatch::put_Gender},
    {L"Birthday", &INodeAccountInfoDispatch::get_Birthday, &INodeAccountInfoDispatch::put_Birthday},
};

// Takes each property through the same states on one shared record: unset, asked with a null
// pointer, set, and cleared again.
TEST(AccountRecords, EveryPropertyKeepsACopyOfItsText) {
  kelcore::InterfacePtr<INodeAccountInfoDispatch> record;
  ASSERT_EQ(UICreateNodeAccountInfo(record.Receive()), S_OK);
  INodeAccountInfoDispatch* r = record.Get();
  for (const Property& p : kProperties) {
    SCOPED_TRACE(p.name);
    // Starts with text, so the null expected below cannot be what the variable was constructed
    // with.
    winkit::Bstr value(L"stale");
    ASSERT_EQ((r->*p.get)(value.Receive()), S_OK);
    EXPECT_EQ(value.Get(), nullptr);
    EXPECT_EQ((r->*p.get)(nullptr), E_POINTER);
    // A text of an odd byte length keeps its length.
    BSTR odd = SysAllocStringByteLen("abc", 3);
    ASSERT_EQ((r->*p.put)(odd), S_OK);
    // Freed before the property is read back, so the getter can only succeed from the record's own
    // copy.
    SysFreeString(odd);
    ASSERT_EQ((r->*p.get)(value.Receive()), S_OK);
    ASSERT_NE(value.Get(), nullptr);
    // Counted in bytes: the character length of these 3 bytes is 1, and a copy made by characters
    // would lose the "c".
    EXPECT_EQ(SysStringByteLen(value.Get()), 3u);
    EXPECT_EQ(memcmp(value.Get(), "abc", 3), 0);
    // Putting null clears the property, and the getter then succeeds with a null BSTR, just as on
    // a fresh record.
    ASSERT_EQ((r->*p.put)(nullptr), S_OK);
    ASSERT_EQ((r->*p.get)(value.Receive()), S_OK);
    EXPECT_EQ(value.Get(), nullptr);
  }
  // Each field is its own.
  winkit::Bstr name(L"Name"), mail(L"mail@example.org"), back;
  // Both are set before either is read: with shared storage the mail address would have replaced
  // the full name.
  r->put_FullName(name.Get());
  r->put_EmailAddress(mail.Get());
  ASSERT_EQ(r->get_FullName(back.Receive()), S_OK);
  EXPECT_EQ(back.Text(), L"Name");
}

TEST(AccountRecords, IdentityAndScriptAccess) {
  kelcore::InterfacePtr<INodeAccountInfoDispatch> info;
  kelcore::InterfacePtr<INodeAccountCheckInfoDispatch> check;
  ASSERT_EQ(UICreateNodeAccountInfo(info.Receive()), S_OK);
  ASSERT_EQ(UICreateNodeAccountCheckInfo(check.Receive()), S_OK);
  // The pointers are borrowed from `info` and `check`, which hold the references until the test
  // ends.
  struct Case {
    IUnknown* object;
    REFIID own;
  } cases[] = {{info.Get(), IID_INodeAccountInfoDispatch}, {check.Get(), IID_INodeAccountCheckInfoDispatch}};
  for (const Case& c : cases) {
    kelcore::InterfacePtr<IDispatch> dispatch = Query<IDispatch>(c.object, IID_IDispatch);
    // IDispatch comes from the object's own interface pointer, not from a separate helper object.
    EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(c.object));
    kelcore::InterfacePtr<ISupportErrorInfo> errors = Query<ISupportErrorInfo>(c.object, IID_ISupportErrorInfo);
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(c.own), S_OK);
    // Only the record's own interface is reported as giving error information, although the object
    // answers IDispatch too.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    // The records offer no connection points, so a script cannot subscribe to events on them.
    EXPECT_FALSE(Query<IConnectionPointContainer>(c.object, IID_IConnectionPointContainer));
    // A page sets and reads the name by name.
    Variant name(L"alice");
    ASSERT_EQ(PutByName(dispatch.Get(), L"Username", name.Ptr()), S_OK);
    EXPECT_EQ(TextByName(dispatch.Get(), L"Username"), L"alice");
  }
}

TEST(AccountRecords, AggregatedInAnOuterObject) {
  // GetModuleHandleW adds no reference, so ui.dll must already be loaded and stay so. The calling
  // convention in the cast has to match the export.
  auto getClassObject = reinterpret_cast<HRESULT(__stdcall*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ui.dll"), "DllGetClassObject")));
  ASSERT_NE(getClassObject, nullptr);
  for (const CLSID* clsid : {&CLSID_NodeAccountInfoDispatch, &CLSID_NodeAccountCheckInfoDispatch}) {
    kelcore::InterfacePtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive())), S_OK);
    // Counts what the inner object forwards to it. The count starts at 1 for the test itself, and
    // Release never deletes because the object lives on the stack.
    struct Outer final : IUnknown {
      ULONG refs = 1;
      STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
      STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
      STDMETHODIMP_(ULONG) Release() override { return --refs; }
    } outer;
    IUnknown* inner = nullptr;
    // With an outer object the caller gets the inner object's private IUnknown, whose count is
    // separate from the outer one.
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // The reference taken for IDispatch lands on the outer object: 1 becomes 2.
    EXPECT_EQ(outer.refs, 2u);
    dispatch->Release();
    // The IDispatch reference went back to the outer object, so this is the only one the inner
    // object holds, and releasing it ends at 0.
    EXPECT_EQ(inner->Release(), 0u);
    // Only IUnknown may be asked for with an outer object.
    void* out = reinterpret_cast<void*>(1);
    // `out` starts as a non-null dummy, so the null checked next proves that the refused call
    // cleared it.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
  }
}

}  // namespace
