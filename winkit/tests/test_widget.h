// The test classes: TestWidget (aggregation allowed, events, class info) and
// TestSealed (aggregation refused), both serving ITestWidget; FailingWidget
// fails its final construction step.
#pragma once

#include <windows.h>

#include "winkit/com_object.h"
#include "winkit/connection_points.h"
#include "winkit/dispatch_impl.h"
#include "winkit/provide_class_info.h"
#include "winkit/support_error_info.h"
#include "winkit_test.h"

extern int g_widgetsAlive;  // TestWidget objects constructed and not yet destroyed

class TestWidget : public winkit::ComObjectRoot,
                   public winkit::DispatchImpl<ITestWidget, &IID_ITestWidget>,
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

  // The object's own identity, as its users see it (outer when aggregated).
  IUnknown* Identity() const { return ControllingUnknown(); }

 protected:
  TestWidget();
  ~TestWidget();

 private:
  winkit::ConnectionPoint m_events;
  BSTR m_name = nullptr;
  LONG m_fireCount = 0;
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
