// KEL_Init and KEL_Shutdown: the framework's start-up and shutdown, in a
// fixed order. Later steps use what earlier ones made; shutdown keeps the
// services usable while the observers of "corix-shutdown" run.
#include "startup/startup.h"

#include <prinit.h>

#include <clocale>
#include <cstring>

#include "components/builtin_components.h"
#include "services/category_manager.h"
#include "components/component_access.h"
#include "components/component_manager.h"
#include "startup/default_startup.h"
#include "services/directory_service.h"
#include "collections/empty_enumerator.h"
#include "kel/interface_ptr.h"
#include "kel/categories.h"
#include "kel/directory.h"
#include "kel/enumerator.h"
#include "kel/file.h"
#include "kel/memory_service.h"
#include "kel/observer.h"
#include "kel/supports.h"
#include "events/event_queue.h"
#include "services/memory_service.h"
#include "services/observer_service.h"
#include "files/shortcut_resolver.h"
#include "runtime/shutting_down.h"
#include "services/atom_table.h"
#include "strings/string_types.h"
#include "services/system_locations.h"
#include "threads/thread_object.h"
#include "runtime/boundary.h"
#include "threads/timer_manager.h"
#include "threads/timer_thread.h"

namespace kelcore {

namespace {

// The component manager registers itself as a service under this class ID.
constexpr qvID kComponentManagerServiceCID = {
    0x91775D60, 0xD5DC, 0x11D2, {0x92, 0xFB, 0x00, 0xE0, 0x98, 0x05, 0x57, 0x0F}};

constexpr char kShutdownTopic[] = "corix-shutdown";
constexpr char kStartupCategory[] = "corix-startup";
constexpr char kDirectoryProvidersCategory[] = "corix-directory-providers";

KEL_Mutex* g_globalLock = nullptr;
// The manager this start-up made (a reference), for shutdown to take apart.
ComponentManager* g_manager = nullptr;

template <class I>
qvresult GetKey(const char* key, InterfacePtr<I>& out) {
  qvDirectoryService* directory = DirectoryService();
  if (!directory) return KEL_E_NOT_INITIALIZED;
  return static_cast<qvIProperties*>(directory)->Get(key, I::kIID, reinterpret_cast<void**>(out.Receive()));
}

qvresult SetKey(const char* key, qvIBase* value) {
  qvDirectoryService* directory = DirectoryService();
  if (!directory) return KEL_E_NOT_INITIALIZED;
  return static_cast<qvIProperties*>(directory)->Set(key, value);
}

// Step 10.2 and 10.3: the bin folder, and "CorixLib" inside it.
void SetUpBinFolder(qvIFile* binDirectory) {
  InterfacePtr<qvIFile> bin;
  if (binDirectory) {
    bool isDirectory = false;
    if (KEL_SUCCEEDED(binDirectory->IsDirectory(&isDirectory)) && isDirectory) {
      SetKey("QrbBinD", binDirectory);
      binDirectory->Clone(bin.Receive());
    }
  } else {
    GetKey("XCurProcD", bin);
  }
  if (!bin) return;
  String library("corix.dll");
  if (KEL_SUCCEEDED(bin->AppendNative(library.Ptr()))) SetKey("CorixLib", bin.Get());
}

// Step 11: the memory service and the manager itself as services.
qvresult RegisterCoreServices(ComponentManager* manager) {
  InterfacePtr<qvILegacyServiceManager> services;
  qvresult rv = manager->QueryInterface(qvILegacyServiceManager::kIID, reinterpret_cast<void**>(services.Receive()));
  if (KEL_FAILED(rv)) return rv;
  InterfacePtr<qvIMemory> memory;
  rv = KEL_GetMemory(memory.Receive());
  if (KEL_FAILED(rv)) return rv;
  const qvID memoryCid = KEL_MEMORY_SERVICE_CID;
  rv = services->RegisterService(memoryCid, memory.Get());
  if (KEL_FAILED(rv)) return rv;
  return services->RegisterService(kComponentManagerServiceCID, static_cast<qvIComponentManager*>(manager));
}

// Step 12: the category manager's factory.
qvresult RegisterCategoryManager(ComponentManager* manager) {
  InterfacePtr<qvILegacyComponentManager> legacy;
  qvresult rv = manager->QueryInterface(qvILegacyComponentManager::kIID, reinterpret_cast<void**>(legacy.Receive()));
  if (KEL_FAILED(rv)) return rv;
  InterfacePtr<qvIFactory> factory;
  rv = NewCategoryManagerFactory(factory.Receive());
  if (KEL_FAILED(rv)) return rv;
  const qvID cid = KEL_CATEGORY_MANAGER_CID;
  return legacy->RegisterFactory(cid, "Category Manager", KEL_CATEGORY_MANAGER_CONTRACTID, factory.Get(), true);
}

// Step 13: a generic factory per built-in row; results are not checked.
void RegisterBuiltinComponents(qvIComponentRegistrar* registrar) {
  for (uint32 i = 0; i < kBuiltinComponentCount; ++i) {
    const qvComponentInfo& row = kBuiltinComponents[i];
    if (!row.m_constructor) continue;  // a class still to come
    InterfacePtr<qvIGenericFactory> factory;
    if (KEL_FAILED(KEL_NewFactory(factory.Receive(), &row))) continue;
    registrar->RegisterFactory(row.m_cid, row.m_description, row.m_contractId, factory.Get());
  }
}

// Step 15: the provider's runtime components folder.
qvresult RegisterRuntimeComponents(ComponentManager* manager, qvIComponentRegistrar* registrar,
                                   qvIDirectoryProvider* provider) {
  bool persistent = true;
  InterfacePtr<qvIFile> runtimeRoot;
  if (KEL_FAILED(provider->GetFile("VytD", &persistent, runtimeRoot.Receive())) || !runtimeRoot) return KEL_OK;
  InterfacePtr<qvIFile> folder;
  qvresult rv = GetKey("VytComsD", folder);
  if (KEL_FAILED(rv)) return rv;
  uint32 types = manager->ComponentTypeCount();
  rv = registrar->AutoRegister(folder.Get());
  if (KEL_FAILED(rv)) return rv;
  if (manager->ComponentTypeCount() != types) rv = manager->RegisterDeferred(nullptr);
  return rv;
}

// Step 16: every folder of the list key "ComsDL"; results are not checked.
void RegisterListedComponentFolders(qvIComponentRegistrar* registrar) {
  InterfacePtr<qvIEnumerator> folders;
  if (KEL_FAILED(GetKey("ComsDL", folders))) return;
  bool more = false;
  while (KEL_SUCCEEDED(folders->HasMoreElements(&more)) && more) {
    InterfacePtr<qvIBase> element;
    if (KEL_FAILED(folders->GetNext(element.Receive())) || !element) break;
    InterfacePtr<qvIFile> folder;
    if (KEL_SUCCEEDED(element->QueryInterface(qvIFile::kIID, reinterpret_cast<void**>(folder.Receive()))))
      registrar->AutoRegister(folder.Get());
  }
}

// The contract IDs of step 18: KEL_Alloc texts in a KEL_Alloc array.
class ContractIdList {
 public:
  ContractIdList() = default;
  ~ContractIdList() {
    for (uint32 i = 0; i < m_count; ++i) KEL_Free(m_ids[i]);
    KEL_Free(m_ids);
  }
  ContractIdList(const ContractIdList&) = delete;
  ContractIdList& operator=(const ContractIdList&) = delete;

  // Takes the text over; false (and the text freed) when the list cannot grow.
  bool Add(char* id) {
    if (m_count == m_capacity) {
      const uint32 capacity = m_capacity ? m_capacity * 2 : 4;
      void* grown = KEL_Realloc(m_ids, capacity * static_cast<uint32>(sizeof(char*)));
      if (!grown) {
        KEL_Free(id);
        return false;
      }
      m_ids = static_cast<char**>(grown);
      m_capacity = capacity;
    }
    m_ids[m_count++] = id;
    return true;
  }
  const char* const* Ids() const { return m_ids; }
  uint32 Count() const { return m_count; }

 private:
  char** m_ids = nullptr;
  uint32 m_count = 0;
  uint32 m_capacity = 0;
};

// Step 18: providers named by the values of "corix-directory-providers".
void RegisterCategoryDirectoryProviders(qvIServiceManager* services) {
  InterfacePtr<qvICategoryManager> categories;
  if (KEL_FAILED(services->GetServiceByContractID(KEL_CATEGORY_MANAGER_CONTRACTID, qvICategoryManager::kIID,
                                                  reinterpret_cast<void**>(categories.Receive()))))
    return;
  InterfacePtr<qvIEnumerator> entries;
  if (KEL_FAILED(categories->EnumerateCategory(kDirectoryProvidersCategory, entries.Receive())) || !entries) return;
  ContractIdList contractIds;
  bool more = false;
  while (KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more) {
    InterfacePtr<qvIBase> element;
    if (KEL_FAILED(entries->GetNext(element.Receive())) || !element) break;
    InterfacePtr<qvISupportsCString> name;
    if (KEL_FAILED(element->QueryInterface(qvISupportsCString::kIID, reinterpret_cast<void**>(name.Receive()))))
      continue;
    String entry;
    if (KEL_FAILED(name->GetData(entry.Ptr()))) continue;
    char* value = nullptr;
    if (KEL_SUCCEEDED(categories->GetCategoryEntry(kDirectoryProvidersCategory, entry.Data(), &value)) && value &&
        !contractIds.Add(value))
      break;
  }
  if (contractIds.Count()) RegisterDirectoryProviders(services, contractIds.Ids(), contractIds.Count());
}

// Step 10: the component manager and everything registered in it.
qvresult StartComponentManager(qvIServiceManager** serviceManager, qvIFile* binDirectory,
                               qvIDirectoryProvider* provider, const qvStaticModule* staticModules,
                               uint32 staticModuleCount) {
  ComponentManager* created = nullptr;
  qvresult rv = ComponentManager::Create(&created);
  if (KEL_FAILED(rv)) return KEL_E_OUTOFMEMORY;
  InterfacePtr<ComponentManager> manager = InterfacePtr<ComponentManager>::Adopt(created);

  SetUpBinFolder(binDirectory);
  if (provider) {
    rv = DirectoryService()->RegisterProvider(provider);
    if (KEL_FAILED(rv)) return rv;
  }
  rv = manager->Init(staticModules, staticModuleCount);
  if (KEL_FAILED(rv)) return rv;
  SetComponentManager(manager.Get());
  if (g_manager) g_manager->Release();
  g_manager = manager.Get();
  g_manager->AddRef();
  if (serviceManager) {
    *serviceManager = static_cast<qvIServiceManager*>(manager.Get());
    (*serviceManager)->AddRef();
  }

  rv = RegisterCoreServices(manager.Get());
  if (KEL_FAILED(rv)) return rv;
  rv = RegisterCategoryManager(manager.Get());
  if (KEL_FAILED(rv)) return rv;

  qvIComponentRegistrar* registrar = static_cast<qvIComponentRegistrar*>(manager.Get());
  RegisterBuiltinComponents(registrar);
  // The queue service makes the main thread's native queue, so it is made
  // here, on the main thread, before anything can post to that queue.
  {
    InterfacePtr<qvIEventQueueService> queues;
    const qvID queueServiceCid = KEL_EVENT_QUEUE_SERVICE_CID;
    rv = manager->GetService(queueServiceCid, qvIEventQueueService::kIID, reinterpret_cast<void**>(queues.Receive()));
    if (KEL_FAILED(rv)) return rv;
  }
  registrar->AutoRegister(nullptr);
  if (provider) {
    rv = RegisterRuntimeComponents(manager.Get(), registrar, provider);
    if (KEL_FAILED(rv)) return rv;
  }
  RegisterListedComponentFolders(registrar);
  // "compreg.dat" is not stamped: it lies in the program folder, which a
  // running program never writes (it may be read-only, or virtualised).
  RegisterCategoryDirectoryProviders(static_cast<qvIServiceManager*>(manager.Get()));
  CreateServicesFromCategory(kStartupCategory, kStartupCategory);
  return KEL_OK;
}

}  // namespace

qvresult Startup(qvIServiceManager** serviceManager, qvIFile* binDirectory, qvIDirectoryProvider* provider,
                 const qvStaticModule* staticModules, uint32 staticModuleCount) {
  if (serviceManager) *serviceManager = nullptr;
  SetShuttingDown(false);
  if (KEL_FAILED(SetMainThread())) return KEL_E_FAIL;  // a second start-up stops here
  if (KEL_FAILED(CreateTimerThread())) return KEL_E_OUTOFMEMORY;
  g_globalLock = KEL_MutexCreate();
  if (!g_globalLock) return KEL_E_FAIL;
  if (KEL_FAILED(StartMemoryFlusher())) return KEL_E_FAIL;

  const char* locale = setlocale(LC_ALL, nullptr);
  if (locale && strcmp(locale, "C") == 0) setlocale(LC_ALL, "");

  InitShortcutResolver();  // its failure leaves shortcuts unresolved, nothing more
  SpecialFoldersStartup();
  qvresult rv = DirectoryServiceStartup();
  if (KEL_FAILED(rv)) return rv;
  return StartComponentManager(serviceManager, binDirectory, provider, staticModules, staticModuleCount);
}

void Shutdown(qvIServiceManager* serviceManager) {
  InterfacePtr<ComponentManager> manager = InterfacePtr<ComponentManager>::Adopt(g_manager);
  g_manager = nullptr;
  // Observers may still get services: the flag is set only afterwards.
  if (manager) NotifyThroughObserverService(static_cast<qvIServiceManager*>(manager.Get()), kShutdownTopic, nullptr);
  // The calling thread's queue, and the service behind it, outlive the
  // other services, so what they post to it while they go still runs.
  InterfacePtr<qvIEventQueueService> queues;
  InterfacePtr<qvIEventQueue> queue;
  if (manager) {
    const qvID queueServiceCid = KEL_EVENT_QUEUE_SERVICE_CID;
    if (KEL_SUCCEEDED(manager->GetService(queueServiceCid, qvIEventQueueService::kIID,
                                          reinterpret_cast<void**>(queues.Receive()))))
      queues->GetQueueForThread(KEL_EVENT_QUEUE_CURRENT_THREAD, queue.Receive());
  }
  SetShuttingDown(true);
  if (serviceManager) serviceManager->Release();

  if (manager) manager->FreeServices();
  if (queue) {
    queue->ProcessPendingEvents();
    queue.Reset();
  }
  queues.Reset();  // stops and drains every queue it kept
  DirectoryServiceShutdown();
  ShutdownShortcutResolver();
  ShutdownTimerThread();
  SetTimerIdleMode(false);
  if (manager) {
    manager->Shutdown();
    SetComponentManager(nullptr);
    manager.Reset();
  }
  SpecialFoldersShutdown();
  DeleteEmptyEnumerator();
  StopMemoryFlusher();
  if (g_globalLock) {
    KEL_MutexDestroy(g_globalLock);
    g_globalLock = nullptr;
  }
  ReleaseMainThread();
  AtomTableShutdown();
}

qvresult DefaultStartup() {
  return Guarded([] { return Startup(nullptr, nullptr, nullptr, nullptr, 0); });
}

}  // namespace kelcore

KEL_API(qvresult) KEL_Init(qvIServiceManager** serviceManager, qvIFile* binDirectory, qvIDirectoryProvider* provider,
                           const qvStaticModule* staticModules, uint32 staticModuleCount) {
  if (!PR_Initialized()) PR_Init(PR_USER_THREAD, PR_PRIORITY_NORMAL, 0);
  return kelcore::Guarded(
      [&] { return kelcore::Startup(serviceManager, binDirectory, provider, staticModules, staticModuleCount); });
}

KEL_API(qvresult) KEL_Shutdown(qvIServiceManager* serviceManager) {
  kelcore::Guarded([&] {
    kelcore::Shutdown(serviceManager);
    return KEL_OK;
  });
  PR_Cleanup();
  return KEL_OK;
}
