// The test classes: TestWidget (aggregation allowed, events, class info, a
// restricted member and one refused to scripts) and TestSealed (aggregation
// refused), both serving ITestWidget; FailingWidget fails its final
// construction step; PooledWidget is kept in a pool.
#pragma once

#include <windows.h>

#include "winkit/bstr.h"
#include "winkit/com_object.h"
#include "winkit/connection_points.h"
#include "winkit/dispatch_impl.h"
#include "winkit/provide_class_info.h"
#include "winkit/support_error_info.h"
#include "winkit_test.h"

extern int g_widgetsAlive;  // TestWidget objects constructed and not yet destroyed

// Pin cannot be read through Invoke (E_ACCESSDENIED); it can be written.
extern const winkit::ScriptRefusal kTestWidgetRefusals[];

class TestWidget : public winkit::ComObjectRoot,
                   public winkit::DispatchImpl<ITestWidget, &IID_ITestWidget, kTestWidgetRefusals>,
                   public winkit::SupportErrorInfoImpl<&IID_ITestWidget>,
                   public winkit::ProvideClassInfo2Impl<&CLSID_TestWidget, &DIID__ITestWidgetEvents>,
                   public winkit::ConnectionPointContainerImpl {
 public:
  static constexpr bool kAllowsAggregation = true;
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_Name(BSTR* value) override;
  STDMETHODIMP put_Name(BSTR value) override;
  STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override;
  STDMETHODIMP Fire(LONG n) override;
  STDMETHODIMP get_FireCount(LONG* count) override;
  STDMETHODIMP get_Secret(LONG* value) override;
  STDMETHODIMP get_Pin(LONG* value) override;
  STDMETHODIMP put_Pin(LONG value) override;

  LONG m_accessorCalls = 0;  // calls of Secret and Pin

  // The object's own identity, as its users see it (outer when aggregated).
  IUnknown* Identity() const { return ControllingUnknown(); }

 protected:
  TestWidget();
  ~TestWidget();

 private:
  winkit::ConnectionPoint m_events;
  winkit::Bstr m_name;
  LONG m_fireCount = 0;
  LONG m_pin = 1234;
};

class TestSealed : public TestWidget {
 public:
  static constexpr bool kAllowsAggregation = false;
};

// Fails FinalConstruct with the code in g_finalConstructResult; counts its
// FinalRelease calls in g_finalReleases.
extern HRESULT g_finalConstructResult;
extern int g_finalReleases;

class FailingWidget : public TestWidget {
 public:
  static constexpr bool kAllowsAggregation = true;
  HRESULT FinalConstruct() { return g_finalConstructResult; }
  void FinalRelease() { ++g_finalReleases; }
};

// Counts its recycles and destructions.
extern int g_pooledRecycled;
extern int g_pooledDestroyed;

class PooledWidget : public winkit::ComObjectRoot, public winkit::DispatchImpl<ITestBase, &IID_ITestBase> {
 public:
  static const winkit::InterfaceEntry* Interfaces();
  STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override;
  void Recycle() { ++g_pooledRecycled; }

 protected:
  PooledWidget() = default;
  ~PooledWidget() { ++g_pooledDestroyed; }
};
