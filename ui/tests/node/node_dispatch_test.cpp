// NodeDispatch as an object: creation with its node and window, its COM
// identity, the settings it passes to the node, the repository it starts
// the node on, and what its release leaves behind.
#include "node_support.h"

namespace {

class NodeObjectTest : public NodeDispatchTest {};

TEST_F(NodeObjectTest, CreationListensAndReleaseLetsGo) {
  // Adding the listener is the first thing the node sees; no setting or start comes before it.
  EXPECT_EQ(m_fake->Calls().front(), "AddListener");
  ASSERT_NE(m_fake->Listener(), nullptr);
  // The listener answers only its own interface, and does not count.
  net::INodeListener* listener = m_fake->Listener();
  void* out = nullptr;
  EXPECT_EQ(listener->QueryInterface(net::INodeListener::kIID, &out), KEL_OK);
  EXPECT_EQ(out, listener);
  EXPECT_EQ(listener->QueryInterface(qvIBase::kIID, &out), KEL_OK);
  // The cast works because both ID types share the GUID layout. `out` still holds the listener
  // from the last query, so the null below shows that a refused query clears it.
  EXPECT_EQ(listener->QueryInterface(reinterpret_cast<const qvID&>(IID_IDispatch), &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Fixed answers: the fake holds a reference and two queries have succeeded, yet the result is
  // still 2. The listener's life therefore does not depend on these counts.
  EXPECT_EQ(listener->AddRef(), 2u);
  EXPECT_EQ(listener->Release(), 1u);
  // The window: hidden, a popup without parent.
  EXPECT_FALSE(IsWindowVisible(Window()));
  EXPECT_EQ(GetWindowLongPtrW(Window(), GWL_STYLE) & WS_POPUP, static_cast<LONG_PTR>(WS_POPUP));
  EXPECT_EQ(GetParent(Window()), nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  // The class is registered under ui.dll's instance, so the lookup needs that module and not the
  // test program.
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(L"ui.dll"), L"TovemoNodeMessageWindow", &windowClass));
  EXPECT_EQ(windowClass.style, 0u);
  // A system colour stands in for a brush as its index plus one.
  EXPECT_EQ(windowClass.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));

  FakeNode* fake = m_fake;
  // Keeps the fake alive past the release of the dispatch; without it the checks below would read
  // a deleted object.
  fake->AddRef();
  // Saved now, since the handle must still be at hand once the dispatch is gone.
  HWND window = Window();
  m_node.Reset();
  EXPECT_EQ(fake->Calls().back(), "RemoveListener");
  EXPECT_EQ(fake->Listener(), nullptr);
  // The one reference left is the test's, so the dispatch has given back all of its own.
  EXPECT_EQ(fake->References(), 1u);
  EXPECT_FALSE(IsWindow(window));
  // The last reference: this deletes the fake, and m_fake must not be used afterwards.
  fake->Release();
}

TEST_F(NodeObjectTest, InterfacesClassInfoAndErrorInfo) {
  kelcore::InterfacePtr<IDispatch> dispatch = Query<IDispatch>(m_node.Get(), IID_IDispatch);
  // The same address for both interfaces: IDispatch is the object's own interface, not a helper's.
  EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(m_node.Get()));
  kelcore::InterfacePtr<IProvideClassInfo2> classInfo = Query<IProvideClassInfo2>(m_node.Get(), IID_IProvideClassInfo2);
  ASSERT_TRUE(classInfo);
  GUID source = GUID_NULL;
  EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_TRUE(IsEqualGUID(source, DIID__INodeDispatchEvents));
  // 2 is not the kind of GUID offered here. `source` still holds the events ID from the call
  // above, so GUID_NULL proves that the failure cleared it.
  EXPECT_EQ(classInfo->GetGUID(2, &source), E_FAIL);
  EXPECT_TRUE(IsEqualGUID(source, GUID_NULL));
  kelcore::InterfacePtr<ISupportErrorInfo> errorInfo = Query<ISupportErrorInfo>(m_node.Get(), IID_ISupportErrorInfo);
  ASSERT_TRUE(errorInfo);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_INodeDispatch), S_OK);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_TRUE(Query<IProvideClassInfo>(m_node.Get(), IID_IProvideClassInfo));
  // Scripts reach the members by name.
  Variant state;
  EXPECT_EQ(GetByName(m_node.Get(), L"State", state.Ptr()), S_OK);
  EXPECT_EQ(state.Type(), VT_I4);
}

TEST_F(NodeObjectTest, SettingsGoToTheNode) {
  // `setter` is the name the fake logs for the call, and it labels failures too.
  struct Text {
    HRESULT (STDMETHODCALLTYPE INodeDispatch::*put)(BSTR);
    HRESULT (STDMETHODCALLTYPE INodeDispatch::*get)(BSTR*);
    const char* setter;
  } texts[] = {
      {&INodeDispatch::put_Username, &INodeDispatch::get_Username, "SetUsername"},
      {&INodeDispatch::put_password, &INodeDispatch::get_password, "SetPassword"},
      {&INodeDispatch::put_LocalAddress, &INodeDispatch::get_LocalAddress, "SetLocalAddress"},
      {&INodeDispatch::put_RemoteAddress, &INodeDispatch::get_RemoteAddress, "SetRemoteAddress"},
      {&INodeDispatch::put_LocalConnectionAddress, &INodeDispatch::get_LocalConnectionAddress,
       "SetLocalConnectionAddress"},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.setter);
    // The fake stores narrow text, so the non-ASCII letter has to survive the conversion there and
    // back.
    winkit::Bstr value(L"v\u00e4lue");
    ASSERT_EQ(((*m_node.Get()).*t.put)(value.Get()), S_OK);
    // Checked before the getter runs, because that logs its own name as the last call.
    EXPECT_EQ(m_fake->Calls().back(), t.setter);
    winkit::Bstr back;
    ASSERT_EQ(((*m_node.Get()).*t.get)(back.Receive()), S_OK);
    EXPECT_EQ(back.Text(), L"v\u00e4lue");
    // An empty text comes back as a null BSTR.
    ASSERT_EQ(((*m_node.Get()).*t.put)(nullptr), S_OK);
    ASSERT_EQ(((*m_node.Get()).*t.get)(back.Receive()), S_OK);
    EXPECT_EQ(back.Get(), nullptr);
    EXPECT_EQ(((*m_node.Get()).*t.get)(nullptr), E_POINTER);
  }
  struct Port {
    HRESULT (STDMETHODCALLTYPE INodeDispatch::*put)(USHORT);
    HRESULT (STDMETHODCALLTYPE INodeDispatch::*get)(USHORT*);
  } ports[] = {{&INodeDispatch::put_LocalPort, &INodeDispatch::get_LocalPort},
               {&INodeDispatch::put_RemotePort, &INodeDispatch::get_RemotePort},
               {&INodeDispatch::put_LocalConnectionPort, &INodeDispatch::get_LocalConnectionPort}};
  for (const Port& p : ports) {
    // The largest port needs all 16 bits, so any narrowing on the way would show.
    ASSERT_EQ(((*m_node.Get()).*p.put)(65535), S_OK);
    USHORT back = 0;
    ASSERT_EQ(((*m_node.Get()).*p.get)(&back), S_OK);
    EXPECT_EQ(back, 65535);
  }
  winkit::Bstr host;
  ASSERT_EQ(m_node->get_LocalConnectionHost(host.Receive()), S_OK);
  // This is the fixed text of the fake, not built from the address and port set above.
  EXPECT_EQ(host.Text(), L"127.0.0.1:4567");
  // A node failure is returned unchanged, the out value cleared.
  m_fake->Answer("GetUsername", E_ACCESSDENIED);
  // Starts non-null so that the null below means something: a failed getter must not leave old
  // text.
  winkit::Bstr user(L"untouched");
  EXPECT_EQ(m_node->get_Username(user.Receive()), E_ACCESSDENIED);
  EXPECT_EQ(user.Get(), nullptr);
  m_fake->Answer("SetRemotePort", E_INVALIDARG);
  EXPECT_EQ(m_node->put_RemotePort(81), E_INVALIDARG);
  // Starts as the opposite of the first expected answer, and the second check then starts from
  // that answer, so both results must really be written.
  VARIANT_BOOL valid = VARIANT_TRUE;
  m_fake->Answer("ValidateSignIn", KEL_E_INVALIDARG);
  // Unlike the settings, a node failure here is not returned: the call succeeds and the failure
  // becomes VARIANT_FALSE.
  ASSERT_EQ(m_node->ValidateSignIn(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);
  m_fake->Answer("ValidateSignIn", KEL_OK);
  ASSERT_EQ(m_node->ValidateSignIn(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
}

// Goes through the three stages in turn: no repository dispatch, a dispatch with nothing attached,
// and one with a repository behind it. The first two give the same error.
TEST_F(NodeObjectTest, StartupNeedsARepositoryBehindTheDispatch) {
  EXPECT_EQ(m_node->Startup(), static_cast<HRESULT>(0x80CF0068));
  kelcore::InterfacePtr<IRepositoryDispatch> repository = NewRepositoryDispatch();
  ASSERT_EQ(m_node->put_Repository(repository.Get()), S_OK);
  kelcore::InterfacePtr<IRepositoryDispatch> back;
  ASSERT_EQ(m_node->get_Repository(back.Receive()), S_OK);
  EXPECT_EQ(back.Get(), repository.Get());
  // Nothing attached to the dispatch yet.
  EXPECT_EQ(m_node->Startup(), static_cast<HRESULT>(0x80CF0068));
  // Both refusals came from the dispatch itself; the node was never asked to start.
  EXPECT_EQ(m_fake->Count("Startup"), 0);
  kelcore::InterfacePtr<fake::Repository> outside = fake::Make<fake::Repository>();
  ASSERT_EQ(repository->put_Handle(outside.Get()), S_OK);
  ASSERT_EQ(m_node->Startup(), S_OK);
  // The node gets the repository attached through put_Handle, not the dispatch object around it.
  EXPECT_EQ(m_fake->StartedWith(), outside.Get());
  // Once the repository is there, the node's own failure comes back unchanged.
  m_fake->Answer("Startup", E_HANDLE);
  EXPECT_EQ(m_node->Startup(), E_HANDLE);
  // Null is accepted and detaches the repository; the getter then succeeds with null.
  ASSERT_EQ(m_node->put_Repository(nullptr), S_OK);
  ASSERT_EQ(m_node->get_Repository(back.Receive()), S_OK);
  EXPECT_EQ(back.Get(), nullptr);
  EXPECT_EQ(m_node->get_Repository(nullptr), E_POINTER);
}

// Creation that fails at its last step leaves nothing behind.
TEST(NodeCreation, FailuresOfTheLastStep) {
  ASSERT_NO_FATAL_FAILURE(RegisterFakeNode());
  struct Case {
    const char* what;
    qvresult addListener;
    bool nullNode;
    HRESULT expected;
  } cases[] = {
      {"the node refuses the listener", KEL_E_FAIL, false, E_FAIL},
      {"the factory gives no node", KEL_OK, true, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both switches are set for each case, so none inherits the failure of the one before.
    FakeNode::s_addListenerResult = c.addListener;
    FakeNode::s_createNull = c.nullNode;
    // A non-null dummy: the failed creation has to overwrite it with null.
    INodeDispatch* node = reinterpret_cast<INodeDispatch*>(1);
    EXPECT_EQ(UICreateNode(&node), c.expected);
    EXPECT_EQ(node, nullptr);
    // No message window of this class may remain on the thread after a failed creation.
    EXPECT_TRUE(ThreadWindows(L"TovemoNodeMessageWindow").empty());
  }
  // Later tests in the same process share these switches. The loop uses only EXPECT checks, so a
  // failed case still gets here; an ASSERT would return early and leave them set.
  FakeNode::s_addListenerResult = KEL_OK;
  FakeNode::s_createNull = false;
}

TEST(NodeCreation, AggregatedInAnOuterObject) {
  ASSERT_NO_FATAL_FAILURE(RegisterFakeNode());
  auto getClassObject = reinterpret_cast<HRESULT(__stdcall*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ui.dll"), "DllGetClassObject")));
  ASSERT_NE(getClassObject, nullptr);
  kelcore::InterfacePtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(CLSID_NodeDispatch, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive())), S_OK);
  // An outer object of the test's own: it counts and forwards nothing.
  struct Outer final : IUnknown {
    ULONG refs = 1;
    IUnknown* inner = nullptr;
    // The outer object answers IUnknown itself, so it is the identity of the whole. Other
    // interfaces come from the inner object, which must be stored in `inner` before such a query
    // arrives.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (IsEqualIID(iid, IID_IUnknown)) {
        *out = this;
        ++refs;
        return S_OK;
      }
      return inner->QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
  } outer;
  // Stores the inner object's private IUnknown, the only pointer through which the inner object
  // itself can be released.
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  INodeDispatch* node = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_INodeDispatch, reinterpret_cast<void**>(&node)), S_OK);
  // Compared with a snapshot, so the check does not rest on how many references creation and the
  // query left.
  ULONG before = outer.refs;
  node->AddRef();
  EXPECT_EQ(outer.refs, before + 1);
  node->Release();
  IUnknown* identity = nullptr;
  ASSERT_EQ(node->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  // COM asks that each interface of an object leads to the same IUnknown; under aggregation that
  // is the outer one, not `inner`.
  EXPECT_EQ(identity, &outer);
  identity->Release();
  // Goes to the outer count, so it must come before the inner object's last release, after which
  // `node` is invalid.
  node->Release();
  EXPECT_EQ(outer.inner->Release(), 0u);
  // The release of the inner object also took its message window along, as without aggregation.
  EXPECT_TRUE(ThreadWindows(L"TovemoNodeMessageWindow").empty());
}

}  // namespace
