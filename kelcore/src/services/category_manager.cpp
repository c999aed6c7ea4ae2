// qvCategoryManager: categories of named entries with text values.
//
// The manager's lock guards the category table; each category node has a lock
// of its own for its entries, taken only after the manager's lock has been
// released. Nodes are never removed while the manager lives, so a node found
// under the manager's lock stays valid. Names, values and nodes come from the
// arena, which has a lock of its own since nodes fill it concurrently.
// Observers are told with no lock held.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "runtime/arena.h"
#include "services/category_manager.h"
#include "collections/empty_enumerator.h"
#include "components/generic_constructor.h"
#include "collections/double_hash_table.h"
#include "kel/conversions.h"
#include "kel/memory.h"
#include "runtime/mutex_hold.h"
#include "collections/name_list_enumerator.h"
#include "runtime/object_support.h"
#include "services/observer_service.h"
#include "strings/string_ops.h"
#include "values/supports_cstring.h"

namespace {

// An entry of a category; a value added with "persist" is also the
// persistent value (the same arena text).
struct EntryRecord {
  qvHashEntryHdr m_hdr;
  const char* m_name;
  // Set by an add with `persist` and left alone by a later one without it: adding "a" persistently
  // and then replacing it with "b" gives m_value "b" and m_persistentValue "a".
  const char* m_persistentValue;
  const char* m_value;
};

// The stub callbacks take the key from the pointer right after the header, so m_name must stay the
// second field in both record types.
const qvHashTableOps kEntryOps = {
    qvHashStockAlloc, qvHashStockFree,  qvHashStubGetKey,    qvHashStockHashString,
    qvHashStubMatchString, qvHashStockMove, qvHashStockClear, qvHashStockFinalize, nullptr,
};

// Built in raw arena storage with no constructor run, so ProvideNode has to set up both fields
// before the node is used.
struct CategoryNode {
  qvHashTable m_entries;
  KEL_Mutex* m_lock;
};

struct CategoryRecord {
  qvHashEntryHdr m_hdr;
  const char* m_name;
  CategoryNode* m_node;
};

// Releases the table and the lock but not the node itself, whose memory belongs to the arena.
void DestroyNode(CategoryNode* node) {
  if (!node) return;
  qvHashTableFinish(&node->m_entries);
  KEL_MutexDestroy(node->m_lock);
}

void ClearCategory(qvHashTable*, qvHashEntryHdr* entry) {
  DestroyNode(reinterpret_cast<CategoryRecord*>(entry)->m_node);
  memset(entry, 0, sizeof(CategoryRecord));
}

const qvHashTableOps kCategoryOps = {
    qvHashStockAlloc, qvHashStockFree,  qvHashStubGetKey,    qvHashStockHashString,
    qvHashStubMatchString, qvHashStockMove, ClearCategory, qvHashStockFinalize, nullptr,
};

// The category name as UTF-16 data of a notification.
class WideName {
 public:
  explicit WideName(const char* name) {
    KEL_WStringAlloc(&m_wide, nullptr, 0, 0);
    qvStringContainer narrow;
    KEL_StringAlloc(&narrow, name, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
    KEL_UTF8ToUTF16(&narrow, &m_wide);
    KEL_StringFree(&narrow);
  }
  ~WideName() { KEL_WStringFree(&m_wide); }
  const char16* Data() const { return KEL_WStringGetBuffer(&m_wide); }

 private:
  qvWStringContainer m_wide;
};

class qvCategoryManager final : public qvICategoryManager {
  KEL_DECL_ATOMIC_REFCOUNT(qvCategoryManager)

 public:
  // Null when the table or the lock cannot be made.
  static qvCategoryManager* Create() {
    auto* manager = new (std::nothrow) qvCategoryManager();
    // The constructor cannot return an error, so it records what it managed to make; the
    // destructor copes with either part missing.
    if (manager && (!manager->m_tableReady || !manager->m_lock)) {
      delete manager;
      manager = nullptr;
    }
    return manager;
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvICategoryManager>(this));
  }

  KEL_METHOD GetCategoryEntry(const char* category, const char* entry, char** value) override;
  KEL_METHOD AddCategoryEntry(const char* category, const char* entry, const char* value,
                              bool persist, bool replace, char** previous) override;
  KEL_METHOD DeleteCategoryEntry(const char* category, const char* entry,
                                 bool dontPersist) override;
  KEL_METHOD DeleteCategory(const char* category) override;
  KEL_METHOD EnumerateCategory(const char* category, qvIEnumerator** out) override;
  KEL_METHOD EnumerateCategories(qvIEnumerator** out) override;

 private:
  qvCategoryManager() : m_arena("category manager") {
    m_lock = KEL_MutexCreate();
    m_tableReady = qvHashTableInit(&m_categories, &kCategoryOps, this, sizeof(CategoryRecord), 16);
  }
  // The arena is a member and so is destroyed after this body, which lets ClearCategory, run as
  // the table is finished, still reach the nodes stored in it.
  ~qvCategoryManager() {
    if (m_tableReady) qvHashTableFinish(&m_categories);
    if (m_lock) KEL_MutexDestroy(m_lock);
  }

  CategoryNode* FindNode(const char* category);
  // Finds or makes the node; null when it cannot be made.
  CategoryNode* ProvideNode(const char* category);
  // The arena lock is taken last: callers hold the manager's lock or a node's lock here, and
  // nothing else is locked inside it.
  char* ArenaCopy(const char* text) {
    std::lock_guard<std::mutex> hold(m_arenaLock);
    return m_arena.CopyText(text);
  }
  void NotifyEntry(const char* topic, const char* category, const char* entry);

  kelcore::Arena m_arena;
  std::mutex m_arenaLock;
  qvHashTable m_categories;
  bool m_tableReady = false;
  KEL_Mutex* m_lock = nullptr;
  bool m_suppressNotifications = false;
};

CategoryNode* qvCategoryManager::FindNode(const char* category) {
  KEL_MutexLock(m_lock);
  auto* record = reinterpret_cast<CategoryRecord*>(
      qvHashTableOperate(&m_categories, category, qvHashLookup));
  // A missed lookup still returns a record, so the test is for a live one, not for null. A node
  // comes back even for a category emptied by DeleteCategory.
  CategoryNode* node = qvHashEntryIsLive(&record->m_hdr) ? record->m_node : nullptr;
  KEL_MutexUnlock(m_lock);
  return node;
}

// The manager's lock is held from the lookup to the add, so two threads asking for a new name
// cannot both make a node. Node and name are completed before the add, so that the table does not
// show a partly built category.
CategoryNode* qvCategoryManager::ProvideNode(const char* category) {
  KEL_MutexLock(m_lock);
  auto* record = reinterpret_cast<CategoryRecord*>(
      qvHashTableOperate(&m_categories, category, qvHashLookup));
  CategoryNode* node = nullptr;
  if (qvHashEntryIsLive(&record->m_hdr)) {
    node = record->m_node;
  } else {
    // The record keeps a pointer to its name, so it needs a copy that outlives the caller's text.
    char* name = ArenaCopy(category);
    void* storage = nullptr;
    {
      std::lock_guard<std::mutex> hold(m_arenaLock);
      storage = m_arena.Allocate(sizeof(CategoryNode));
    }
    if (name && storage) {
      node = static_cast<CategoryNode*>(storage);
      node->m_lock = KEL_MutexCreate();
      if (!node->m_lock) {
        node = nullptr;
      } else if (!qvHashTableInit(&node->m_entries, &kEntryOps, nullptr, sizeof(EntryRecord), 16)) {
        KEL_MutexDestroy(node->m_lock);
        node = nullptr;
      }
    }
    if (node) {
      record = reinterpret_cast<CategoryRecord*>(qvHashTableOperate(&m_categories, name, qvHashAdd));
      if (record) {
        record->m_name = name;
        record->m_node = node;
      } else {
        // The node never reached the table, so ClearCategory will not see it and its lock and
        // table must be released here.
        DestroyNode(node);
        node = nullptr;
      }
    }
  }
  KEL_MutexUnlock(m_lock);
  return node;
}

// The subject carries the entry's name and the data the category's name. The change has already
// been made when this runs, so failing to create the subject drops the notification without an
// error to the caller.
void qvCategoryManager::NotifyEntry(const char* topic, const char* category, const char* entry) {
  if (m_suppressNotifications) return;
  qvISupportsCString* subject = nullptr;
  if (KEL_FAILED(kelcore::NewSupportsCString(entry, true, &subject))) return;
  WideName data(category);
  kelcore::NotifyThroughObserverService(subject, topic, data.Data());
  subject->Release();
}

qvresult qvCategoryManager::GetCategoryEntry(const char* category, const char* entry,
                                             char** value) {
  if (!category || !entry || !value) return KEL_E_POINTER;
  *value = nullptr;
  CategoryNode* node = FindNode(category);
  if (!node) return KEL_E_NOT_AVAILABLE;
  // Held until the copy is made, since another thread could replace or remove the record. The
  // caller gets its own heap copy.
  kelcore::MutexHold hold(node->m_lock);
  auto* record =
      reinterpret_cast<EntryRecord*>(qvHashTableOperate(&node->m_entries, entry, qvHashLookup));
  // A live record can have a null value: DeleteCategoryEntry leaves one behind for an entry with a
  // persistent value.
  if (!qvHashEntryIsLive(&record->m_hdr) || !record->m_value) return KEL_E_NOT_AVAILABLE;
  *value = kelcore::HeapCopy(record->m_value, kelcore::kMeasure);
  return *value ? KEL_OK : KEL_E_OUTOFMEMORY;
}

qvresult qvCategoryManager::AddCategoryEntry(const char* category, const char* entry,
                                             const char* value, bool persist, bool replace,
                                             char**) {
  if (!category || !entry || !value) return KEL_E_POINTER;
  CategoryNode* node = ProvideNode(category);
  if (!node) return KEL_E_OUTOFMEMORY;
  {
    kelcore::MutexHold hold(node->m_lock);
    auto* record =
        reinterpret_cast<EntryRecord*>(qvHashTableOperate(&node->m_entries, entry, qvHashLookup));
    if (qvHashEntryIsLive(&record->m_hdr)) {
      // Without `replace`, a current value blocks the add. After a delete that kept the persistent
      // value, an add with `persist` is still refused, while one without it is let through and
      // sets m_value alone.
      if (!replace && (record->m_value || (persist && record->m_persistentValue))) {
        return KEL_E_INVALIDARG;
      }
    } else {
      char* name = ArenaCopy(entry);
      if (!name) return KEL_E_OUTOFMEMORY;
      record = reinterpret_cast<EntryRecord*>(qvHashTableOperate(&node->m_entries, name, qvHashAdd));
      if (!record) return KEL_E_OUTOFMEMORY;
      record->m_name = name;
    }
    char* copy = ArenaCopy(value);
    if (!copy) return KEL_E_OUTOFMEMORY;
    record->m_value = copy;
    if (persist) record->m_persistentValue = copy;
  }
  // The inner block has ended and released the node's lock, so an observer can call back into the
  // same category.
  NotifyEntry("corix-category-entry-added", category, entry);
  return KEL_OK;
}

// An unknown category or entry counts as success. For a known category the notification goes out
// whether or not the entry was there.
qvresult qvCategoryManager::DeleteCategoryEntry(const char* category, const char* entry,
                                                bool dontPersist) {
  if (!category || !entry) return KEL_E_POINTER;
  CategoryNode* node = FindNode(category);
  if (!node) return KEL_OK;
  {
    kelcore::MutexHold hold(node->m_lock);
    auto* record =
        reinterpret_cast<EntryRecord*>(qvHashTableOperate(&node->m_entries, entry, qvHashLookup));
    if (qvHashEntryIsLive(&record->m_hdr)) {
      // Keeping the record preserves the persistent value, although GetCategoryEntry then finds no
      // value for the name. With `dontPersist`, or with nothing persistent, the whole record goes.
      if (!dontPersist && record->m_persistentValue) {
        record->m_value = nullptr;
      } else {
        qvHashTableOperate(&node->m_entries, entry, qvHashRemove);
      }
    }
  }
  NotifyEntry("corix-category-entry-removed", category, entry);
  return KEL_OK;
}

// Empties the category, persistent values included, but leaves its node in the table, because
// another thread may hold a pointer obtained from FindNode.
qvresult qvCategoryManager::DeleteCategory(const char* category) {
  if (!category) return KEL_E_POINTER;
  CategoryNode* node = FindNode(category);
  if (!node) return KEL_OK;
  {
    kelcore::MutexHold hold(node->m_lock);
    qvHashTableEnumerate(&node->m_entries,
                         [](qvHashTable*, qvHashEntryHdr*, uint32, void*) -> uint32 {
                           return qvHashRemoveEntry;
                         },
                         nullptr);
  }
  if (!m_suppressNotifications) {
    WideName data(category);
    kelcore::NotifyThroughObserverService(static_cast<qvICategoryManager*>(this), "corix-category-cleared",
                                          data.Data());
  }
  return KEL_OK;
}

// Copies the name into a std::string so that the list no longer depends on the record once the
// node's lock is released.
uint32 CollectName(qvHashTable*, qvHashEntryHdr* entry, uint32, void* arg) {
  static_cast<std::vector<std::string>*>(arg)->push_back(
      reinterpret_cast<EntryRecord*>(entry)->m_name);
  return qvHashNext;
}

qvresult qvCategoryManager::EnumerateCategory(const char* category, qvIEnumerator** out) {
  if (!category || !out) return KEL_E_POINTER;
  *out = nullptr;
  CategoryNode* node = FindNode(category);
  if (!node) return kelcore::GetEmptyEnumerator(out);
  try {
    std::vector<std::string> names;
    {
      // The scoped hold also releases the lock if copying a name throws.
      kelcore::MutexHold hold(node->m_lock);
      names.reserve(node->m_entries.m_entryCount);
      qvHashTableEnumerate(&node->m_entries, CollectName, &names);
    }
    // The table yields names in hash order; sorting gives callers a stable order. The comparison
    // is by byte, so "B" comes before "a".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return strcmp(a.c_str(), b.c_str()) < 0;
    });
    return kelcore::NewNameListEnumerator(std::move(names), out);
  } catch (...) {
    return KEL_E_OUTOFMEMORY;
  }
}

// Works in two passes so that the manager's lock and a node's lock are not held together: records
// are copied under the first, then each node is asked for its count. Categories without entries
// are left out, and the names stay in table order.
qvresult qvCategoryManager::EnumerateCategories(qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  try {
    std::vector<CategoryRecord> categories;
    KEL_MutexLock(m_lock);
    try {
      qvHashTableEnumerate(&m_categories,
                           [](qvHashTable*, qvHashEntryHdr* entry, uint32, void* arg) -> uint32 {
                             static_cast<std::vector<CategoryRecord>*>(arg)->push_back(
                                 *reinterpret_cast<CategoryRecord*>(entry));
                             return qvHashNext;
                           },
                           &categories);
    } catch (...) {
      // This lock has no scoped holder, so it must be released by hand before the exception moves
      // on to the outer handler.
      KEL_MutexUnlock(m_lock);
      throw;
    }
    KEL_MutexUnlock(m_lock);
    // Nodes stay while the manager lives; each is asked under its own lock.
    std::vector<std::string> names;
    for (const CategoryRecord& c : categories) {
      bool hasEntries;
      {
        kelcore::MutexHold hold(c.m_node->m_lock);
        hasEntries = c.m_node->m_entries.m_entryCount > 0;
      }
      if (hasEntries) names.push_back(c.m_name);
    }
    return kelcore::NewNameListEnumerator(std::move(names), out);
  } catch (...) {
    return KEL_E_OUTOFMEMORY;
  }
}

// The factory that start-up registers; it makes a new manager each time.
class CategoryManagerFactory final : public qvIFactory {
  KEL_DECL_ATOMIC_REFCOUNT(CategoryManagerFactory)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return kelcore::QueryInterfaceOf(this, iid, out, kelcore::Iface<qvIFactory>(this));
  }
  KEL_METHOD CreateInstance(qvIBase* outer, const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    return kelcore::CategoryManagerConstructor(outer, iid, out);
  }
  // Accepts the call but keeps no lock count.
  KEL_METHOD LockFactory(bool) override { return KEL_OK; }
};

}  // namespace

namespace kelcore {

qvresult __cdecl CategoryManagerConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponentWith(qvCategoryManager::Create, outer, iid, out);
}

qvresult NewCategoryManagerFactory(qvIFactory** out) {
  if (!out) return KEL_E_POINTER;
  auto* factory = new (std::nothrow) CategoryManagerFactory();
  *out = factory;
  if (!factory) return KEL_E_OUTOFMEMORY;
  // The object starts without a reference; this one belongs to the caller.
  factory->AddRef();
  return KEL_OK;
}

}  // namespace kelcore
