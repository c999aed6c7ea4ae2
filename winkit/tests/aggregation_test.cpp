// Object creation with and without an outer object, and QueryInterface from
// the interface list.
#include <gtest/gtest.h>

#include <winkit/create_instance.h>

#include "com_test_support.h"
#include "test_widget.h"
#include "winkit_test.h"

namespace {

// One factory call of the table test: the class, whether an outer object is passed, the interface
// asked for and the expected result.
struct CreationCase {
  const char* what;
  const CLSID* clsid;
  bool withOuter;
  const IID* iid;
  HRESULT expected;
};

}  // namespace

// Runs each case through a class factory. COM allows only IID_IUnknown to be asked for when an
// outer object is given, so the aggregated request for ITestWidget is refused, as is aggregation
// of the sealed class.
TEST(Aggregation, FactoryAcceptsOrRefusesAnOuterObjectPerClass) {
  const CreationCase cases[] = {
      {"plain widget", &CLSID_TestWidget, false, &IID_ITestWidget, S_OK},
      {"plain sealed", &CLSID_TestSealed, false, &IID_ITestWidget, S_OK},
      {"aggregated widget", &CLSID_TestWidget, true, &IID_IUnknown, S_OK},
      {"aggregated sealed", &CLSID_TestSealed, true, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"aggregated widget asked for another interface", &CLSID_TestWidget, true, &IID_ITestWidget,
       CLASS_E_NOAGGREGATION},
      {"plain widget asked for an interface it lacks", &CLSID_TestWidget, false, &IID_IClassFactory,
       E_NOINTERFACE},
  };
  for (const CreationCase& c : cases) {
    SCOPED_TRACE(c.what);
    winkit::ComPtr<IClassFactory> factory;
    ASSERT_EQ(winkit::Module().GetClassObject(*c.clsid, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
    OuterObject outer;
    // The non-null start value shows that a failed call really sets the output to null.
    IUnknown* created = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(factory->CreateInstance(c.withOuter ? &outer : nullptr, *c.iid, reinterpret_cast<void**>(&created)),
              c.expected);
    if (SUCCEEDED(c.expected)) {
      ASSERT_NE(created, nullptr);
      created->Release();
    } else {
      EXPECT_EQ(created, nullptr);
    }
    // A null output pointer gives E_POINTER in every case, even where aggregation would be refused
    // as well.
    EXPECT_EQ(factory->CreateInstance(c.withOuter ? &outer : nullptr, *c.iid, nullptr), E_POINTER);
    factory.Reset();
    EXPECT_EQ(g_widgetsAlive, 0);
    EXPECT_EQ(winkit::Module().LockCount(), 0);
  }
}

TEST(Aggregation, InnerInterfacesDelegateToTheOuterObject) {
  {
    OuterObject outer;
    // Asking for IUnknown gives the inner object's own one, which the outer object keeps in order
    // to pass queries on.
    ASSERT_EQ(winkit::CreateInstance<TestWidget>(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    EXPECT_EQ(outer.References(), 1u);  // creation leaves the outer object's count alone
    EXPECT_EQ(winkit::Module().LockCount(), 1);

    // Through the outer object: the inner interface counts on the outer one.
    winkit::ComPtr<ITestWidget> widget;
    ASSERT_EQ(outer.QueryInterface(IID_ITestWidget, widget.ReceiveVoid()), S_OK);
    // One reference is the outer object's own and one comes from widget.
    EXPECT_EQ(outer.References(), 2u);
    widget->AddRef();
    EXPECT_EQ(outer.References(), 3u);
    widget->Release();

    // Its IUnknown is the outer object's, and so is every other query.
    winkit::ComPtr<IUnknown> identity;
    ASSERT_EQ(widget->QueryInterface(IID_IUnknown, identity.ReceiveVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    identity.Reset();
    winkit::ComPtr<ISupportErrorInfo> errorInfo;
    EXPECT_EQ(widget->QueryInterface(IID_ISupportErrorInfo, errorInfo.ReceiveVoid()), S_OK);
    // With identity released, the 3 are the outer object's own reference, widget and errorInfo.
    EXPECT_EQ(outer.References(), 3u);
    errorInfo.Reset();

    // The inner IUnknown is a separate object with its own identity.
    winkit::ComPtr<IUnknown> innerAgain;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, innerAgain.ReceiveVoid()), S_OK);
    EXPECT_EQ(innerAgain.Get(), outer.inner);
    EXPECT_NE(innerAgain.Get(), static_cast<IUnknown*>(&outer));
    innerAgain.Reset();

    LONG sum = 0;
    EXPECT_EQ(widget->Add(2, 3, &sum), S_OK);
    EXPECT_EQ(sum, 5);
    widget.Reset();
    // Releasing widget lowers the outer count only; the inner object stays alive through
    // outer.inner.
    EXPECT_EQ(outer.References(), 1u);
    EXPECT_EQ(g_widgetsAlive, 1);
  }
  // The outer object released the inner IUnknown: the widget is gone.
  EXPECT_EQ(g_widgetsAlive, 0);
  EXPECT_EQ(winkit::Module().LockCount(), 0);
}

// Tries creation first with a final construction step that reports an error, then with one that
// succeeds, both with and without an outer object. On failure the error must come back unchanged
// and no reference may stay on the outer object.
TEST(Aggregation, FailedFinalConstructDestroysTheObjectAndGivesItsResult) {
  for (bool aggregated : {false, true}) {
    SCOPED_TRACE(aggregated ? "aggregated" : "plain");
    g_finalConstructResult = E_ACCESSDENIED;
    g_finalReleases = 0;
    OuterObject outer;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(winkit::CreateInstance<FailingWidget>(aggregated ? &outer : nullptr, IID_IUnknown, &out),
              E_ACCESSDENIED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_widgetsAlive, 0);
    // The final release step runs even for an object whose final construction failed.
    EXPECT_EQ(g_finalReleases, 1);
    EXPECT_EQ(outer.References(), 1u);
    EXPECT_EQ(winkit::Module().LockCount(), 0);

    g_finalConstructResult = S_OK;
    // The object goes to out and not to outer.inner, so the Release below is the only one and the
    // outer destructor has nothing to release.
    ASSERT_EQ(winkit::CreateInstance<FailingWidget>(aggregated ? &outer : nullptr, IID_IUnknown, &out), S_OK);
    // Still 1 from the failed attempt; releasing the live object brings it to 2.
    EXPECT_EQ(g_finalReleases, 1);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(g_finalReleases, 2);
    EXPECT_EQ(g_widgetsAlive, 0);
  }
}

TEST(Aggregation, QueryInterfaceFollowsTheClassList) {
  winkit::ComPtr<ITestWidget> widget;
  ASSERT_EQ(winkit::CreateInstance<TestWidget>(IID_ITestWidget, widget.Receive()), S_OK);

  winkit::ComPtr<IUnknown> unknown;
  ASSERT_EQ(widget->QueryInterface(IID_IUnknown, unknown.ReceiveVoid()), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(widget.Get()));  // the first listed interface
  winkit::ComPtr<IDispatch> dispatch;
  ASSERT_EQ(widget->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid()), S_OK);
  // IDispatch is answered with the same pointer as ITestWidget, not with a separate base.
  EXPECT_EQ(static_cast<IUnknown*>(dispatch.Get()), static_cast<IUnknown*>(widget.Get()));

  winkit::ComPtr<IProvideClassInfo> classInfo;
  winkit::ComPtr<IProvideClassInfo2> classInfo2;
  ASSERT_EQ(widget->QueryInterface(IID_IProvideClassInfo, classInfo.ReceiveVoid()), S_OK);
  ASSERT_EQ(widget->QueryInterface(IID_IProvideClassInfo2, classInfo2.ReceiveVoid()), S_OK);
  // IProvideClassInfo2 extends IProvideClassInfo, so one pointer can answer both queries.
  EXPECT_EQ(static_cast<IUnknown*>(classInfo.Get()), static_cast<IUnknown*>(classInfo2.Get()));

  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(widget->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(widget->QueryInterface(IID_ITestWidget, nullptr), E_POINTER);

  winkit::ComPtr<ISupportErrorInfo> errorInfo;
  ASSERT_EQ(widget->QueryInterface(IID_ISupportErrorInfo, errorInfo.ReceiveVoid()), S_OK);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_ITestWidget), S_OK);
  // S_FALSE is expected even for interfaces the object does implement, as here IDispatch; of the
  // three asked about, ITestWidget alone is reported as supporting error information.
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_ISupportErrorInfo), S_FALSE);
}
