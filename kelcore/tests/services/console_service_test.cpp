// The console service: the ring of the last 250 messages, and listeners
// told of new ones through the proxy manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_manager/test_components.h"
#include "framework_objects.h"

using namespace testsupport;
using testing_components::NewFactory;

namespace {

// The message hands out its own allocation, which is copied and then freed here. A failed call
// yields a marker text, so the comparison in the test fails with something readable.
std::wstring TextOf(qvIConsoleMessage* message) {
  char16* text = nullptr;
  if (KEL_FAILED(message->GetMessage(&text))) return L"<failed>";
  std::wstring copy(text);
  KEL_Free(text);
  return copy;
}

// The messages of GetMessageArray, oldest first; the array and its
// references are released.
std::vector<std::wstring> Messages(qvIConsoleService* console) {
  qvIConsoleMessage** array = nullptr;
  // Starts at a number no test expects, so that a count left unwritten cannot pass for an empty
  // ring.
  uint32 count = 99;
  std::vector<std::wstring> texts;
  EXPECT_EQ(console->GetMessageArray(&array, &count), KEL_OK);
  // An empty ring still gives an array: one that has to be freed and whose first entry is null.
  EXPECT_NE(array, nullptr);
  if (!array) return texts;
  if (count == 0) {
    EXPECT_EQ(array[0], nullptr);
  }
  for (uint32 i = 0; i < count; ++i) {
    texts.push_back(TextOf(array[i]));
    // Each entry carries a reference of its own, apart from the memory of the array, so both have
    // to be given back.
    array[i]->Release();
  }
  KEL_Free(array);
  return texts;
}

// The tests compare the whole contents of the ring, so they count on the service they get here
// starting out empty.
kelcore::InterfacePtr<qvIConsoleService> Console() {
  return NewByContractID<qvIConsoleService>(KEL_CONSOLE_SERVICE_CONTRACTID);
}

TEST(ConsoleService, KeepsTheLast250MessagesOldestFirst) {
  kelcore::InterfacePtr<qvIConsoleService> console = Console();
  ASSERT_TRUE(console);
  EXPECT_TRUE(Messages(console.Get()).empty());

  for (int i = 0; i < 3; ++i) ASSERT_EQ(console->LogStringMessage((L"m" + std::to_wstring(i)).c_str()), KEL_OK);
  EXPECT_EQ(Messages(console.Get()), (std::vector<std::wstring>{L"m0", L"m1", L"m2"}));

  // Together with the first three this makes 251 messages, m0 to m250. That is one more than fits,
  // so m0 drops out and entry i holds m(i + 1).
  for (int i = 3; i < 251; ++i) ASSERT_EQ(console->LogStringMessage((L"m" + std::to_wstring(i)).c_str()), KEL_OK);
  std::vector<std::wstring> kept = Messages(console.Get());
  ASSERT_EQ(kept.size(), 250u);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(kept[i], L"m" + std::to_wstring(i + 1));

  // Another full turn of the ring.
  for (int i = 251; i < 520; ++i) console->LogStringMessage((L"m" + std::to_wstring(i)).c_str());
  // 520 messages have been logged by now, m0 to m519; the last 250 begin at 520 - 250 = 270.
  kept = Messages(console.Get());
  ASSERT_EQ(kept.size(), 250u);
  EXPECT_EQ(kept.front(), L"m270");
  EXPECT_EQ(kept.back(), L"m519");
}

TEST(ConsoleService, RefusesNullArguments) {
  kelcore::InterfacePtr<qvIConsoleService> console = Console();
  ASSERT_TRUE(console);
  // Two different codes: a missing input is an invalid argument, a missing place for a result is a
  // bad pointer. Each of the two result pointers is tested with the other one valid.
  EXPECT_EQ(console->LogMessage(nullptr), KEL_E_INVALIDARG);
  EXPECT_EQ(console->LogStringMessage(nullptr), KEL_E_INVALIDARG);
  uint32 count = 0;
  qvIConsoleMessage** array = nullptr;
  EXPECT_EQ(console->GetMessageArray(nullptr, &count), KEL_E_POINTER);
  EXPECT_EQ(console->GetMessageArray(&array, nullptr), KEL_E_POINTER);
}

// Records what it observes; the first time it also logs a message of its own.
class RecordingListener final : public qvIConsoleListener {
 public:
  // Takes no reference on the console, so the console has to outlive the listener; the tests
  // declare the console first for that reason.
  explicit RecordingListener(qvIConsoleService* console) : m_console(console) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIConsoleListener::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  // Counts without ever deleting, because the listeners live on the stack of a test. The tests
  // read m_refs directly to see whether the service has given back all it took.
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  // Logs from inside the delivery, which is the nested case under test. The message is recorded
  // before the size is checked, so even if the nested one were delivered here, the size would be 2
  // and the recursion would stop.
  KEL_METHOD Observe(qvIConsoleMessage* message) override {
    m_seen.push_back(TextOf(message));
    if (m_seen.size() == 1) m_console->LogStringMessage(L"from the listener");
    return KEL_OK;
  }

  std::vector<std::wstring> m_seen;
  uint32 m_refs = 0;

 private:
  qvIConsoleService* m_console;
};

// A proxy manager whose "proxy" is the object itself, so delivery is seen at once.
class DirectProxies final : public qvIProxyManager {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIProxyManager::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = this;
    return KEL_OK;
  }
  // Constant counts will do, since the one instance is a global that is never deleted; they are
  // not zero, so no caller takes the object for gone.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  // Passes on the object's own QueryInterface, so the reference handed out counts on the real
  // listener and shows up in its m_refs. Calls through the result run at once on the calling
  // thread, with no queue to wait for.
  KEL_METHOD GetAsyncProxy(const qvID& iid, qvIBase* object, void** out) override {
    ++m_asked;
    return object->QueryInterface(iid, out);
  }
  int m_asked = 0;
};

DirectProxies g_proxies;

// Hands out the same global on every call, which lets the test read m_asked from the very object
// the service uses.
qvresult __cdecl MakeProxies(qvIBase* outer, const qvID& iid, void** out) {
  return g_proxies.QueryInterface(iid, out);
}

TEST(ConsoleService, WithoutAProxyManagerListenersCannotRegister) {
  kelcore::InterfacePtr<qvIConsoleService> console = Console();
  ASSERT_TRUE(console);
  RecordingListener listener(console.Get());
  // Registration needs a proxy manager to wrap the listener, and none is registered in this test.
  // The refusal must leave no reference behind, and logging goes on working without listeners.
  EXPECT_EQ(console->RegisterListener(&listener), KEL_E_NOT_AVAILABLE);
  console->LogStringMessage(L"nobody hears this");
  EXPECT_TRUE(listener.m_seen.empty());
  EXPECT_EQ(listener.m_refs, 0u);
}

TEST(ConsoleService, ListenersHearNewMessagesButNotTheirOwnWhileTold) {
  kelcore::InterfacePtr<qvIConsoleService> console = Console();
  ASSERT_TRUE(console);
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  const qvID proxyCid = {0x5E140001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  qvComponentInfo info{"Direct proxies", proxyCid, KEL_PROXY_MANAGER_CONTRACTID, MakeProxies,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  auto factory = kelcore::InterfacePtr<qvIFactory>::Adopt(NewFactory(&info));
  // Has to come before RegisterListener, which fails with KEL_E_NOT_AVAILABLE as long as nothing
  // answers to the proxy manager's contract ID.
  ASSERT_EQ(registrar->RegisterFactory(proxyCid, "Direct proxies", KEL_PROXY_MANAGER_CONTRACTID, factory.Get()),
            KEL_OK);

  RecordingListener listener(console.Get());
  ASSERT_EQ(console->RegisterListener(&listener), KEL_OK);
  // The proxy is asked for at registration, before any message has been logged.
  EXPECT_EQ(g_proxies.m_asked, 1);
  // During this call the listener logs its own message, so that one enters the ring after "first"
  // and before "second".
  ASSERT_EQ(console->LogStringMessage(L"first"), KEL_OK);
  ASSERT_EQ(console->LogStringMessage(L"second"), KEL_OK);
  // The listener's own message is kept but was not delivered to it.
  EXPECT_EQ(listener.m_seen, (std::vector<std::wstring>{L"first", L"second"}));
  EXPECT_EQ(Messages(console.Get()), (std::vector<std::wstring>{L"first", L"from the listener", L"second"}));

  // Registering again replaces the entry: still one delivery per message.
  ASSERT_EQ(console->RegisterListener(&listener), KEL_OK);
  console->LogStringMessage(L"third");
  // Two deliveries from before and one for "third" make 3; a second entry for the same listener
  // would have made 4.
  EXPECT_EQ(listener.m_seen.size(), 3u);

  EXPECT_EQ(console->UnregisterListener(&listener), KEL_OK);
  // Zero shows that unregistering gave back every reference, including those from both
  // registrations.
  EXPECT_EQ(listener.m_refs, 0u);
  console->LogStringMessage(L"after");
  EXPECT_EQ(listener.m_seen.size(), 3u);
  registrar->UnregisterFactory(proxyCid, factory.Get());
}

TEST(ConsoleService, ItsFactoryReportsTheConsoleInterfaceAndFlags) {
  kelcore::InterfacePtr<qvIComponentManager> components;
  ASSERT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
  kelcore::InterfacePtr<qvIClassInfo> info;
  ASSERT_EQ(components->GetClassObjectByContractID(KEL_CONSOLE_SERVICE_CONTRACTID, qvIClassInfo::kIID,
                                                   info.ReceiveVoid()),
            KEL_OK);
  uint32 count = 0;
  qvID** iids = nullptr;
  ASSERT_EQ(info->GetInterfaces(&count, &iids), KEL_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_TRUE(*iids[0] == qvIConsoleService::kIID);
  // The interface IDs are allocated one by one, so each is freed before the array that points to
  // it.
  KEL_Free(iids[0]);
  KEL_Free(iids);
  uint32 flags = 0;
  EXPECT_EQ(info->GetFlags(&flags), KEL_OK);
  EXPECT_EQ(flags, 3u);
}

}  // namespace
