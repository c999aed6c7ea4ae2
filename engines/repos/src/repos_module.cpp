// KEL_Module of repos.dll: the repository and the two descriptions.
#include "descriptions.h"
#include "engines/module.h"
#include "repository.h"

namespace {

// Ties each class id and contract id to its constructor; a component this module is to create
// needs a row here.
const KEL::ComponentRow kRows[] = {
    {"Repository", repos::kRepositoryCid, repos::kRepositoryContractId, repos::RepositoryConstructor},
    {"CategoryInfo", repos::kCategoryInfoCid, repos::kCategoryInfoContractId, repos::CategoryInfoConstructor},
    {"AlbumInfo", repos::kAlbumInfoCid, repos::kAlbumInfoContractId, repos::AlbumInfoConstructor},
};

}  // namespace

// The row count is computed from the table, so a new row needs no change here.
extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  return engines::NewEngineModule("Tovemo Repository Module", kRows, sizeof kRows / sizeof kRows[0], out);
}
