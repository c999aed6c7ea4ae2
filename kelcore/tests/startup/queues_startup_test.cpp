// What start-up and shutdown do for event queues and timers: the classes
// are registered and the main thread's queue made during KEL_Init; shutdown
// still runs what the services post to that queue while they go. And a
// start-up step whose allocation fails ends in a result, not an exception.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "import_patch.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"


namespace {

// A service that posts an event to the main thread's queue as it is freed.
class PostsWhenFreed final : public qvIBase {
 public:
  explicit PostsWhenFreed(qvIEventQueue* queue) : m_queue(queue) {
    qvInitEvent(&m_event, this, &Handle, nullptr);
  }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = iid == qvIBase::kIID ? this : nullptr;
    if (*out) AddRef();
    return *out ? KEL_OK : KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override {
    const uint32 left = --m_refs;
    if (left == 0) {
      m_posted = m_queue->PostEvent(&m_event);
      m_queue->Release();
    }
    return left;
  }

  std::atomic<uint32> m_refs{1};
  qvresult m_posted = KEL_E_UNEXPECTED;
  static std::atomic<int> s_handled;

 private:
  static void* __cdecl Handle(qvEvent*) {
    ++s_handled;
    return nullptr;
  }
  qvIEventQueue* m_queue;  // one reference
  qvEvent m_event;
};
std::atomic<int> PostsWhenFreed::s_handled{0};

// Allocations of one size made by kelcore fail from the second on, once armed.
std::atomic<bool> g_armed{false};
std::atomic<int> g_seen{0};
size_t g_size = 0;
void* (*g_malloc)(size_t) = nullptr;
void* FailSecondOfSize(size_t size) {
  if (g_armed && size == g_size && ++g_seen >= 2) return nullptr;
  return g_malloc(size);
}

// A directory provider that lists a directory-provider contract ID of
// `length` characters while start-up runs, then arms the failure.
class ListsAProvider final : public qvIDirectoryProvider {
 public:
  explicit ListsAProvider(size_t length) : m_value(length, 'p') {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    *out = iid == qvIDirectoryProvider::kIID || iid == qvIBase::kIID ? this : nullptr;
    return *out ? KEL_OK : KEL_E_NOINTERFACE;
  }
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD GetFile(const char* key, bool*, qvIFile** out) override {
    *out = nullptr;
    if (std::string(key) != "VytD") return KEL_E_FAIL;
    // Asked after the manager is up and before the providers' list is read.
    kelcore::InterfacePtr<qvIServiceManager> services;
    if (KEL_FAILED(KEL_GetServices(services.Receive()))) return KEL_E_FAIL;
    kelcore::InterfacePtr<qvICategoryManager> categories;
    if (KEL_FAILED(services->GetServiceByContractID(KEL_CATEGORY_MANAGER_CONTRACTID, qvICategoryManager::kIID,
                                                    categories.ReceiveVoid())))
      return KEL_E_FAIL;
    char* previous = nullptr;
    m_added = categories->AddCategoryEntry("corix-directory-providers", "long", m_value.c_str(), false, true,
                                           &previous);
    KEL_Free(previous);
    g_size = m_value.size() + 1;
    g_armed = true;
    return KEL_E_FAIL;
  }

  qvresult m_added = KEL_E_UNEXPECTED;

 private:
  std::string m_value;
};

// The framework's event window of this process: the other test processes on
// the display have one each too.
HWND OwnEventWindow() {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, "CORIX:EventWindow", "CORIX:EventReceiver")) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return window;
  }
  return nullptr;
}

}  // namespace

TEST(QueuesAtStartup, TheClassesAreRegisteredAndTheMainQueueIsMadeOnTheMainThread) {
  kelcore::InterfacePtr<qvIServiceManager> services;
  ASSERT_EQ(KEL_Init(services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  for (const char* contractId : {KEL_EVENT_QUEUE_SERVICE_CONTRACTID, KEL_EVENT_QUEUE_CONTRACTID, KEL_TIMER_CONTRACTID,
                                 KEL_TIMER_MANAGER_CONTRACTID, KEL_RECYCLING_ALLOCATOR_CONTRACTID}) {
    qvID* cid = nullptr;
    EXPECT_EQ(registrar->ContractIDToCID(contractId, &cid), KEL_OK) << contractId;
    KEL_Free(cid);
  }
  bool made = false;
  EXPECT_EQ(services->IsServiceInstantiatedByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID,
                                                        qvIEventQueueService::kIID, &made),
            KEL_OK);
  EXPECT_TRUE(made) << "made by start-up, before anyone could post";
  HWND window = OwnEventWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  KEL_Shutdown(services.Detach());
  EXPECT_FALSE(IsWindow(window)) << "the main thread's queue ends with the framework";
}

TEST(QueuesAtStartup, ShutdownRunsWhatTheServicesPostWhileTheyGo) {
  kelcore::InterfacePtr<qvIServiceManager> services;
  ASSERT_EQ(KEL_Init(services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
  kelcore::InterfacePtr<qvIEventQueueService> queues;
  ASSERT_EQ(services->GetServiceByContractID(KEL_EVENT_QUEUE_SERVICE_CONTRACTID, qvIEventQueueService::kIID,
                                             queues.ReceiveVoid()),
            KEL_OK);
  qvIEventQueue* main = nullptr;
  ASSERT_EQ(queues->GetQueueForThread(KEL_EVENT_QUEUE_MAIN_THREAD, &main), KEL_OK);
  queues.Reset();
  auto* service = new PostsWhenFreed(main);
  {
    kelcore::InterfacePtr<qvILegacyServiceManager> legacy;
    ASSERT_EQ(services->QueryInterface(qvILegacyServiceManager::kIID, legacy.ReceiveVoid()), KEL_OK);
    ASSERT_EQ(legacy->RegisterService("@test/posts-when-freed;1", service), KEL_OK);
  }
  service->Release();  // the manager holds it now
  KEL_Shutdown(services.Detach());
  EXPECT_EQ(service->m_posted, KEL_OK);
  EXPECT_EQ(PostsWhenFreed::s_handled, 1) << "posted while the services were freed, run before shutdown returned";
  delete service;
}

TEST(QueuesAtStartup, AFailedAllocationWhileListingDirectoryProvidersEndsInAResult) {
  ImportPatch failing(L"kelcore.dll", "msvcrt.dll", "malloc", reinterpret_cast<void*>(&FailSecondOfSize));
  ASSERT_TRUE(failing.Installed());
  g_malloc = reinterpret_cast<void* (*)(size_t)>(failing.Original());
  ListsAProvider provider(5000);
  kelcore::InterfacePtr<qvIServiceManager> services;
  qvresult rv = KEL_E_UNEXPECTED;
  EXPECT_NO_THROW(rv = KEL_Init(services.Receive(), nullptr, &provider, nullptr, 0));
  g_armed = false;
  EXPECT_EQ(provider.m_added, KEL_OK);
  EXPECT_GE(g_seen, 1) << "the listed contract ID was read";
  EXPECT_EQ(rv, KEL_OK) << "the providers' step does not fail start-up";
  if (services) KEL_Shutdown(services.Detach());
}
