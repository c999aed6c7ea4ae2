// Interface of the data module (db.dll): the data service that looks after
// the health of the repository's database file before the repository opens
// it. Created by class ID at start-up: Initialize with the profile folder,
// read the state; when the state needs a decision, the user picks one of the
// available actions (and the option where it is available); then Start.
//
// Nothing is ever deleted: a file that is replaced is first moved aside
// beside it under a new name ("repository.db.damaged-<time>",
// "repository.db.schema<N>-<time>").
#pragma once

#include "kel/ibase.h"
#include "kel/results.h"

struct qvIFile;

namespace db {

inline constexpr qvID kDataServiceCid = {0x624C1EFF, 0xE19B, 0x4577, {0x91, 0x7A, 0xB7, 0x77, 0x94, 0xF1, 0xB2, 0xA1}};
inline constexpr const char* kDataServiceContractId = "@kel/tovemo/data-service;1";

// States of the database file.
enum : int32 {
  kStateMissing = 0,  // no database yet: Start makes a new one
  kStateCurrent = 1,  // sound and of this version
  kStateOlder = 2,    // sound, of an older schema: detail is that schema's version
  kStateDamaged = 3,  // cannot be used as it is: detail says why
};

// Details of kStateDamaged.
enum : int32 {
  kDamagedImageCache = 1,  // only the image cache: Start sets it aside and begins a new one
  kDamagedDatabase = 2,    // the repository's database fails its check or is no database
  kDamagedNewer = 3,       // written by a newer version of the program
};

// Actions, offered by state:
//   kStateOlder: upgrade (the old file is kept as a backup), start empty;
//   kStateDamaged with kDamagedDatabase or kDamagedNewer: restore the last
//   backup (when there is one), start empty.
enum : int32 {
  kActionNone = -1,
  kActionUpgrade = 0,
  kActionRestoreBackup = 1,
  kActionStartEmpty = 2,
};
// The option, available with kActionStartEmpty when the old file still
// yields its albums: carry the albums (folders, names, categories) over
// into the new database; their pictures come back at the next
// synchronisation.

// Failures of the module beside the framework's codes.
#define DB_E_NOT_INITIALIZED KEL_RESULT(0x805A0001)    // Initialize has not succeeded
#define DB_E_DECISION_NEEDED KEL_RESULT(0x805A0002)    // Start in a state that needs an action
#define DB_E_ACTION_UNAVAILABLE KEL_RESULT(0x805A0003) // SetAction or SetOption of something not offered
#define DB_E_NO_BACKUP KEL_RESULT(0x805A0004)          // the backup is missing or unusable

struct IDataService : qvIBase {
  KEL_INTERFACE_ID(0x377720F4, 0xE383, 0x4494, 0xA2, 0x10, 0x9A, 0x38, 0xFF, 0xA6, 0xF0, 0xDD);
  // Examines the database in the profile folder; may be called again.
  KEL_METHOD Initialize(qvIFile* profileFolder) = 0;
  // The database file (which need not exist yet).
  KEL_METHOD GetDatabaseFile(qvIFile** file) = 0;
  KEL_METHOD GetState(int32* state) = 0;
  // 0 when nothing needs a decision; else as the state says.
  KEL_METHOD GetStateDetail(int32* detail) = 0;
  // A KEL_Alloc array of the offered actions, freed by the caller with
  // KEL_Free; none gives 0 and null.
  KEL_METHOD GetAvailableActions(uint32* count, int32** actions) = 0;
  // Whether the option can be chosen with the current action.
  KEL_METHOD GetOptionAvailable(int32* available) = 0;
  KEL_METHOD GetAction(int32* action) = 0;
  KEL_METHOD SetAction(int32 action) = 0;
  KEL_METHOD GetOption(int32* option) = 0;
  KEL_METHOD SetOption(int32 option) = 0;
  // Carries out the state's work and the chosen action, keeping a backup of
  // a sound database; then the state is kStateCurrent. A state that needs
  // an action gives DB_E_DECISION_NEEDED when none was chosen.
  KEL_METHOD Start() = 0;
};

}  // namespace db
