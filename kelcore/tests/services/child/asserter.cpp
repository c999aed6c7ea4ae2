// A child program for the debug service tests: starts the framework and
// calls the debug service as its arguments say, then exits with 0 once the
// call has returned.
//   asserter assert <text> <expression> <file> <line>
//   asserter abort <file> <line>
#include <cstdlib>
#include <cstring>

#include "kelcore.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  qvIComponentManager* components = nullptr;
  if (KEL_FAILED(KEL_GetComponents(&components))) return 10;
  qvIDebug* debug = nullptr;
  qvresult rv = components->CreateInstanceByContractID(KEL_DEBUG_CONTRACTID, nullptr, qvIDebug::kIID,
                                                       reinterpret_cast<void**>(&debug));
  components->Release();
  if (KEL_FAILED(rv)) return 11;
  if (std::strcmp(argv[1], "assert") == 0 && argc == 6)
    rv = debug->Assertion(argv[2], argv[3], argv[4], std::atoi(argv[5]));
  else if (std::strcmp(argv[1], "abort") == 0 && argc == 4)
    rv = debug->Abort(argv[2], std::atoi(argv[3]));
  else
    return 2;
  debug->Release();
  return rv == KEL_OK ? 0 : 12;
}
