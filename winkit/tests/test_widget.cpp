/*
 * Implements the COM objects that the tests create, along with the global counters through which
 * tests watch their lifetimes. Each class publishes a static table of interface entries.
 * TestWidget also keeps a name, a pin and call counts, and passes Fire on to the connection point
 * that its constructor registers.
 */
#include "test_widget.h"

int g_widgetsAlive = 0;
HRESULT g_finalConstructResult = S_OK;
int g_finalReleases = 0;
int g_pooledRecycled = 0;
int g_pooledDestroyed = 0;

const winkit::ScriptRefusal kTestWidgetRefusals[] = {
    {6, DISPATCH_PROPERTYGET | DISPATCH_METHOD, E_ACCESSDENIED},
    {0, 0, S_OK},
};

// The base interfaces are served through the derived one: ITestBase and IDispatch by ITestWidget,
// IProvideClassInfo by IProvideClassInfo2.
const winkit::InterfaceEntry* TestWidget::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<TestWidget, ITestWidget>(IID_ITestWidget),
      winkit::Interface<TestWidget, ITestWidget>(IID_ITestBase),
      winkit::Interface<TestWidget, ITestWidget>(IID_IDispatch),
      winkit::Interface<TestWidget, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::Interface<TestWidget, IProvideClassInfo2>(IID_IProvideClassInfo2),
      winkit::Interface<TestWidget, IProvideClassInfo2>(IID_IProvideClassInfo),
      winkit::Interface<TestWidget, IConnectionPointContainer>(IID_IConnectionPointContainer),
      winkit::EndOfInterfaces()};
  return list;
}

TestWidget::TestWidget() : m_events(this, DIID__ITestWidgetEvents) {
  AddConnectionPoint(&m_events);
  // Counts TestSealed and FailingWidget objects as well, since both derive from this class.
  ++g_widgetsAlive;
}

TestWidget::~TestWidget() {
  --g_widgetsAlive;
}

STDMETHODIMP TestWidget::get_Name(BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  // A name that is null, unlike one that is merely empty, gives S_FALSE and a null string.
  // Otherwise the caller gets a copy of its own to free.
  if (!m_name.Get()) return S_FALSE;
  *value = SysAllocStringLen(m_name.Get(), m_name.Length());
  return *value ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP TestWidget::put_Name(BSTR value) {
  BSTR copy = nullptr;
  if (value) {
    // The copy is made before m_name changes, so a failed allocation keeps the old name. Taking
    // the length from the BSTR preserves embedded null characters.
    copy = SysAllocStringLen(value, SysStringLen(value));
    if (!copy) return E_OUTOFMEMORY;
  }
  m_name.Adopt(copy);
  return S_OK;
}

STDMETHODIMP TestWidget::Add(LONG a, LONG b, LONG* sum) {
  if (!sum) return E_POINTER;
  *sum = a + b;
  return S_OK;
}

STDMETHODIMP TestWidget::Fire(LONG n) {
  // Counted before the event goes out, so FireCount tells of calls, not of successful deliveries.
  ++m_fireCount;
  VARIANT arg;
  VariantInit(&arg);
  V_VT(&arg) = VT_I4;
  V_I4(&arg) = n;
  return m_events.Fire(1, &arg, 1);
}

STDMETHODIMP TestWidget::get_FireCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = m_fireCount;
  return S_OK;
}

STDMETHODIMP TestWidget::get_Secret(LONG* value) {
  if (!value) return E_POINTER;
  // A call with a null pointer has already returned and is not counted.
  ++m_accessorCalls;
  *value = 77;
  return S_OK;
}

STDMETHODIMP TestWidget::get_Pin(LONG* value) {
  if (!value) return E_POINTER;
  ++m_accessorCalls;
  *value = m_pin;
  return S_OK;
}

STDMETHODIMP TestWidget::put_Pin(LONG value) {
  ++m_accessorCalls;
  m_pin = value;
  return S_OK;
}

// ITestBase also answers for IDispatch here; the table offers no class info or connection points,
// unlike TestWidget's.
const winkit::InterfaceEntry* PooledWidget::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<PooledWidget, ITestBase>(IID_ITestBase),
      winkit::Interface<PooledWidget, ITestBase>(IID_IDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

STDMETHODIMP PooledWidget::Add(LONG a, LONG b, LONG* sum) {
  if (!sum) return E_POINTER;
  *sum = a + b;
  return S_OK;
}
