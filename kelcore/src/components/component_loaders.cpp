// The type table: one row per component type with the loader that makes its
// factories. Rows 0 and 1 are the native and static loaders; further types
// come from the category "component-loader".
#include <cstdlib>
#include <cstring>

#include "services/category_manager.h"
#include "components/component_manager.h"
#include "components/framework_links.h"
#include "kel/supports.h"
#include "runtime/monitor_hold.h"
#include "strings/string_ops.h"
#include "strings/string_types.h"

namespace kelcore {

namespace {
// Keeps a growable table that pairs each component type's text with its loader, and fills in a
// missing loader on first use. AddType appends rows, and LoaderFor fetches a loader from the
// category service, initialises it and stores it in the row. A row's index stays valid until the
// table is released, but its address may change when the table grows, so code that drops the
// monitor must index the table again afterwards.
const uint32 kTypeRowsStep = 6;
const char kLoaderCategory[] = "component-loader";
}  // namespace

bool ComponentManager::CreateTypeTable() {
  m_types = static_cast<TypeRow*>(calloc(kTypeRowsStep, sizeof(TypeRow)));
  if (!m_types) return false;
  // Set before the texts are copied, so that after a failed copy ReleaseTypeTable still visits
  // both rows.
  m_typeCapacity = kTypeRowsStep;
  m_types[0].m_type = CHeapCopy(KEL_NATIVE_COMPONENT_TYPE);
  m_types[1].m_type = CHeapCopy(KEL_STATIC_COMPONENT_TYPE);
  if (!m_types[0].m_type || !m_types[1].m_type) return false;
  // Counted only once both texts exist, because TypeIndexOf passes the text of every counted row
  // to strcmp.
  m_typeCount = 2;
  m_types[0].m_loader = m_nativeLoader;
  if (m_nativeLoader) m_nativeLoader->AddRef();
  return true;
}

void ComponentManager::ReleaseTypeTable() {
  // Runs to the capacity, not the count, since a failed creation leaves the count at 0. Unused
  // rows are zeroed, so they need no special case.
  for (uint32 i = 0; i < m_typeCapacity; ++i) {
    if (m_types[i].m_loader) m_types[i].m_loader->Release();
    free(m_types[i].m_type);
  }
  free(m_types);
  m_types = nullptr;
  m_typeCount = m_typeCapacity = 0;
}

uint32 ComponentManager::ComponentTypeCount() {
  MonitorHold hold(m_monitor);
  return m_typeCount;
}

int32 ComponentManager::TypeIndexOf(const char* type) {
  for (uint32 i = 0; i < m_typeCount; ++i)
    if (strcmp(m_types[i].m_type, type) == 0) return static_cast<int32>(i);
  return -1;
}

const char* ComponentManager::TypeText(int32 index) {
  MonitorHold hold(m_monitor);
  // Type texts are never freed before shutdown, so the pointer outlives the hold.
  return index >= 0 && static_cast<uint32>(index) < m_typeCount ? m_types[index].m_type : nullptr;
}

qvresult ComponentManager::AddType(const char* type, int32* index) {
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  *index = TypeIndexOf(type);
  if (*index >= 0) return KEL_OK;
  if (m_typeCount == m_typeCapacity) {
    const uint32 capacity = m_typeCapacity + kTypeRowsStep;
    // The result goes into a separate variable because a failed realloc leaves the old block
    // allocated, and m_types must keep pointing to it.
    void* grown = realloc(m_types, capacity * sizeof(TypeRow));
    if (!grown) return KEL_E_OUTOFMEMORY;
    m_types = static_cast<TypeRow*>(grown);
    // Only the new rows are cleared. With 6 rows full, the capacity becomes 12, rows 6 to 11 are
    // zeroed, and the new type gets index 6.
    memset(m_types + m_typeCapacity, 0, kTypeRowsStep * sizeof(TypeRow));
    m_typeCapacity = capacity;
  }
  char* copy = CHeapCopy(type);
  if (!copy) return KEL_E_OUTOFMEMORY;
  m_types[m_typeCount].m_type = copy;
  m_types[m_typeCount].m_loader = nullptr;
  *index = static_cast<int32>(m_typeCount++);
  return KEL_OK;
}

qvresult ComponentManager::LoaderFor(int32 index, qvIModuleLoader** out) {
  *out = nullptr;
  MonitorHold hold(m_monitor);
  qvresult rv = Usable();
  if (KEL_FAILED(rv)) return rv;
  if (index < 0 || static_cast<uint32>(index) >= m_typeCount) return KEL_E_INVALIDARG;
  if (m_types[index].m_loader) {
    *out = m_types[index].m_loader;
    (*out)->AddRef();
    return KEL_OK;
  }
  // The text pointer is taken, not the row's address: AddType may move the rows once the monitor
  // is left, but the texts stay where they are.
  const char* type = m_types[index].m_type;
  hold.Leave();

  qvIModuleLoader* loader = nullptr;
  rv = GetServiceFromCategory(kLoaderCategory, type, qvIModuleLoader::kIID,
                                   reinterpret_cast<void**>(&loader));
  if (KEL_FAILED(rv)) return rv;
  if (!loader) return KEL_E_FAIL;
  // Initialised before it is stored, so no other thread can pick up a loader from the table that
  // is not ready.
  rv = loader->Init(Self(), nullptr);
  if (KEL_FAILED(rv)) {
    loader->Release();
    return rv;
  }
  hold.Enter();
  if (KEL_SUCCEEDED(Usable()) && static_cast<uint32>(index) < m_typeCount) {
    if (!m_types[index].m_loader) {
      m_types[index].m_loader = loader;
      loader->AddRef();
    } else {
      // Made twice at once: everybody uses the row's loader.
      qvIModuleLoader* kept = m_types[index].m_loader;
      // The reference is taken before the monitor is left, and the surplus loader is released
      // after, so its destructor does not run under the monitor.
      kept->AddRef();
      hold.Leave();
      loader->Release();
      loader = kept;
    }
  }
  *out = loader;
  return KEL_OK;
}

qvresult ComponentManager::AddCategoryLoaders() {
  qvIEnumerator* entries = nullptr;
  // A category that cannot be enumerated counts as having no extra loaders, not as an error.
  if (KEL_FAILED(EnumerateCategory(kLoaderCategory, &entries)) || !entries) return KEL_OK;
  qvresult rv = KEL_OK;
  bool more = false;
  while (KEL_SUCCEEDED(entries->HasMoreElements(&more)) && more) {
    qvIBase* element = nullptr;
    if (KEL_FAILED(entries->GetNext(&element)) || !element) break;
    qvISupportsCString* name = nullptr;
    element->QueryInterface(qvISupportsCString::kIID, reinterpret_cast<void**>(&name));
    element->Release();
    if (!name) continue;
    String type;
    name->GetData(type.Ptr());
    name->Release();
    int32 index = -1;
    rv = AddType(type.Data(), &index);
    if (KEL_FAILED(rv)) break;
    qvIModuleLoader* loader = nullptr;
    // A loader that fails to start does not end the loop. Its type keeps its row, and the next
    // LoaderFor call tries again.
    if (KEL_SUCCEEDED(LoaderFor(index, &loader))) loader->Release();
  }
  entries->Release();
  return rv;
}

qvresult ComponentManager::UnloadLibraries() {
  for (uint32 row = 0;; ++row) {
    // The monitor is taken afresh for each row and left before UnloadAll. The count is read again
    // each time, so rows added meanwhile are visited too.
    MonitorHold hold(m_monitor);
    qvresult rv = Usable();
    if (KEL_FAILED(rv)) return rv;
    if (row >= m_typeCount) break;
    qvIModuleLoader* loader = m_types[row].m_loader;
    if (!loader) continue;
    // Keeps the loader alive during the unlocked call, even if the table is released meanwhile.
    loader->AddRef();
    hold.Leave();
    loader->UnloadAll(KEL_LOADER_WHEN_EXPLICIT);
    loader->Release();
  }
  return KEL_OK;
}

}  // namespace kelcore
