// The data service: the state of the profile folder's database files, the
// actions the state allows, and Start, which carries them out. Used on one
// thread (start-up).
#pragma once

#include <memory>
#include <vector>

#include "database_files.h"
#include "db/data_service.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/ref_count.h"

namespace db {

class DataService final : public IDataService {
  KEL_COMPONENT_REFCOUNT(DataService)

 public:
  DataService() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD Initialize(qvIFile* profileFolder) override;
  KEL_METHOD GetDatabaseFile(qvIFile** file) override;
  KEL_METHOD GetState(int32* state) override;
  KEL_METHOD GetStateDetail(int32* detail) override;
  KEL_METHOD GetAvailableActions(uint32* count, int32** actions) override;
  KEL_METHOD GetOptionAvailable(int32* available) override;
  KEL_METHOD GetAction(int32* action) override;
  KEL_METHOD SetAction(int32 action) override;
  KEL_METHOD GetOption(int32* option) override;
  KEL_METHOD SetOption(int32 option) override;
  KEL_METHOD Start() override;

 private:
  ~DataService() = default;
  const DatabaseFiles& Files() const;
  void Examine();
  // The user's action and option back to none, as after an inspection.
  void ClearChoice();
  std::vector<int32> Actions() const;
  bool OptionAvailable() const;

  std::unique_ptr<DatabaseFiles> m_files;
  Inspection m_inspection;
  int32 m_action = kActionNone;
  bool m_option = false;
};

qvresult __cdecl DataServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace db
