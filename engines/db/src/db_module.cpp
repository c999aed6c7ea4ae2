// KEL_Module of db.dll: the data service.
#include "data_service.h"
#include "engines/module.h"

namespace {

const KEL::ComponentRow kRows[] = {
    {"DataService", db::kDataServiceCid, db::kDataServiceContractId, db::DataServiceConstructor},
};

}  // namespace

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  // The row count is computed from the array, so a row added to kRows is registered without
  // touching this call.
  return engines::NewEngineModule("Tovemo Data Module", kRows, sizeof kRows / sizeof kRows[0], out);
}
