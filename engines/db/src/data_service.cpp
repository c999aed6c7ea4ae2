/*
 * Works out what a profile's database needs before it can be used, and does it in Start.
 * Initialize binds the service to a folder and inspects its files; the stored inspection then
 * decides the state, the actions on offer and the path Start takes. A caller picks an action first
 * and then, where allowed, the option, and each new inspection forgets both. Exceptions thrown
 * inside the interface methods are turned into result codes at their edge.
 */
#include "data_service.h"

#include <algorithm>

#include "kelhelpers/component_table.h"
#include "engines/sqlite_db.h"
#include "engines/values.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/strings.h"

namespace db {

qvresult __cdecl DataServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<DataService>(outer, iid, out);
}

qvresult DataService::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IDataService>(this)});
}

// Throws until Initialize has succeeded. Several methods call it just for that check and ignore
// what it returns.
const DatabaseFiles& DataService::Files() const {
  if (!m_files) KEL::ThrowComError(DB_E_NOT_INITIALIZED);
  return *m_files;
}

// The choice is dropped along with the old inspection, because an action valid for the old state,
// such as an upgrade, may not be on offer in the new one.
void DataService::Examine() {
  m_inspection = Files().Inspect();
  ClearChoice();
}

void DataService::ClearChoice() {
  m_action = kActionNone;
  m_option = false;
}

// An empty list means there is nothing to decide: Start handles a missing or current database and
// a damaged image cache by itself. A damaged database without a usable backup offers
// kActionStartEmpty alone.
std::vector<int32> DataService::Actions() const {
  std::vector<int32> actions;
  if (!m_files) return actions;
  const Inspection& i = m_inspection;
  if (i.m_state == kStateOlder) {
    actions = {kActionUpgrade, kActionStartEmpty};
  } else if (i.m_state == kStateDamaged && i.m_detail != kDamagedImageCache) {
    if (i.m_backupUsable) actions.push_back(kActionRestoreBackup);
    actions.push_back(kActionStartEmpty);
  }
  return actions;
}

// The option carries the old albums into the new database, so it needs both an empty start and
// albums that can be read.
bool DataService::OptionAvailable() const {
  return m_action == kActionStartEmpty && m_inspection.m_albumsReadable;
}

qvresult DataService::Initialize(qvIFile* profileFolder) {
  try {
    if (!profileFolder) KEL::ThrowComError(KEL_E_POINTER);
    KEL::LocalWideString path;
    KEL::CheckResult(profileFolder->GetPath(path.Ptr()));
    m_files.reset(new DatabaseFiles(std::wstring(path.Data(), path.Length())));
    Examine();
    return KEL_OK;
  } catch (...) {
    // A failed call leaves the service uninitialized, even when an earlier Initialize had
    // succeeded.
    m_files.reset();
    return KEL::ResultFromException();
  }
}

qvresult DataService::GetDatabaseFile(qvIFile** file) {
  try {
    qvIFile*& out = engines::Out(file);
    // Cleared before anything else can fail, so the caller finds null beside an error code.
    out = nullptr;
    std::wstring path = Files().DatabasePath();
    KEL::LocalWideString text(path.c_str());
    qvILocalFile* local = nullptr;
    KEL::CheckResult(KEL_NewFile(&text.Get(), 0, &local));
    out = local;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::GetState(int32* state) {
  try {
    engines::Out(state) = m_inspection.m_state;
    // Checked after the value is written: before the first Initialize the caller gets 0 together
    // with the error.
    Files();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::GetStateDetail(int32* detail) {
  try {
    engines::Out(detail) = m_inspection.m_detail;
    Files();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::GetAvailableActions(uint32* count, int32** actions) {
  try {
    uint32& n = engines::Out(count);
    int32*& array = engines::Out(actions);
    n = 0;
    array = nullptr;
    Files();
    std::vector<int32> list = Actions();
    if (list.empty()) return KEL_OK;
    // The block passes to the caller, who has to free it. Count and pointer are set only once it
    // is filled; two actions, for example, give a count of 2 and a block of 8 bytes.
    auto* block = static_cast<int32*>(KEL_Alloc(static_cast<uint32>(list.size() * sizeof(int32))));
    if (!block) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
    std::copy(list.begin(), list.end(), block);
    n = static_cast<uint32>(list.size());
    array = block;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::GetOptionAvailable(int32* available) {
  try {
    engines::Out(available) = OptionAvailable() ? 1 : 0;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::GetAction(int32* action) {
  try {
    engines::Out(action) = m_action;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::SetAction(int32 action) {
  try {
    Files();
    std::vector<int32> list = Actions();
    // kActionNone is accepted in any state, so a choice can be taken back.
    if (action != kActionNone && std::find(list.begin(), list.end(), action) == list.end())
      KEL::ThrowComError(DB_E_ACTION_UNAVAILABLE);
    m_action = action;
    // Changing from an empty start to another action also drops an option set earlier, which would
    // otherwise stay on while unavailable.
    if (!OptionAvailable()) m_option = false;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::GetOption(int32* option) {
  try {
    engines::Out(option) = m_option ? 1 : 0;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::SetOption(int32 option) {
  try {
    // Turning the option on requires SetAction(kActionStartEmpty) first; turning it off works at
    // any time.
    if (option && !OptionAvailable()) KEL::ThrowComError(DB_E_ACTION_UNAVAILABLE);
    m_option = option != 0;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult DataService::Start() {
  try {
    const DatabaseFiles& files = Files();
    // Start acts on the last inspection and does not look at the files again first.
    const Inspection i = m_inspection;
    switch (i.m_state) {
      case kStateMissing:
        files.CreateDatabase();
        break;
      case kStateCurrent:
        // The inspection found the cache sound or absent: only a missing
        // one, or one without its tables, is made.
        if (!i.m_cacheComplete) files.MakeCacheWhereMissing();
        break;
      case kStateOlder:
        if (m_action == kActionUpgrade) {
          // For an older database the detail is its schema version. The copy comes before the
          // upgrade, so the file in its old schema is kept whatever the upgrade does.
          files.KeepSchemaCopy(i.m_detail);
          files.UpgradeDatabase();
          // The inspection stops at an older database without looking at the cache, so it is
          // checked here.
          files.RenewCacheIfDamaged();
        } else if (m_action == kActionStartEmpty) {
          // The old file must be out of the way before a new one is created under the same name. A
          // detail of 3 gives the tag "schema3".
          files.MoveDatabaseAside(("schema" + std::to_string(i.m_detail)).c_str());
          files.CreateDatabase();
          if (m_option) files.CarryAlbumsOver(files.LastMovedAside());
        } else {
          KEL::ThrowComError(DB_E_DECISION_NEEDED);
        }
        break;
      case kStateDamaged:
        // This detail is set only after the database itself has passed its check, so no decision
        // is needed.
        if (i.m_detail == kDamagedImageCache) {
          files.RenewCacheIfDamaged();
        } else if (m_action == kActionRestoreBackup) {
          files.RestoreBackup();
        } else if (m_action == kActionStartEmpty) {
          files.MoveDatabaseAside(i.m_detail == kDamagedNewer ? "newer" : "damaged");
          files.CreateDatabase();
          if (m_option) files.CarryAlbumsOver(files.LastMovedAside());
        } else {
          KEL::ThrowComError(DB_E_DECISION_NEEDED);
        }
        break;
      default:
        KEL::ThrowComError(KEL_E_UNEXPECTED);
    }
    files.MakeBackup();
    if (i.m_state == kStateCurrent) {
      // Nothing the inspection looked at has changed but the backup, a
      // copy of the sound file just made, and the cache made where it was
      // missing: neither need be read again.
      m_inspection.m_backupUsable = true;
      m_inspection.m_cacheComplete = true;
      ClearChoice();
      return KEL_OK;
    }
    // The other paths changed the files, so success is judged by a new inspection: steps that ran
    // without an error still give REPOS_E_DAMAGED if the state is not current.
    Examine();
    return m_inspection.m_state == kStateCurrent ? KEL_OK : REPOS_E_DAMAGED;
  } catch (...) {
    // The files as they are now decide the state the caller sees next.
    try {
      // The inner try keeps a second failure from replacing the first: once its handler ends, the
      // original exception is the current one again and gives the result.
      if (m_files) Examine();
    } catch (...) {
      KEL::ReportException("db", "examining the files after a failed decision");
    }
    return KEL::ResultFromException();
  }
}

}  // namespace db
