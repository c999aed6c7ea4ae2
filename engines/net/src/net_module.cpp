// KEL_Module of net.dll: the node and its two account records.
#include <windows.h>

#include "account_records.h"
#include "engines/module.h"
#include "node.h"

namespace {

const KEL::ComponentRow kRows[] = {
    {"Node", net::kNodeCid, net::kNodeContractId, net::NodeConstructor},
    {"NodeAccountInfo", net::kNodeAccountInfoCid, net::kNodeAccountInfoContractId, net::NodeAccountInfoConstructor},
    {"NodeAccountCheckInfo", net::kNodeAccountCheckInfoCid, net::kNodeAccountCheckInfoContractId,
     net::NodeAccountCheckInfoConstructor},
};

}  // namespace

// The library's own entry, which does nothing. Without it the linker takes
// the one of the crypto library linked in, whose power-up self-test hashes
// this whole file and tests its ciphers at every load (about 0.1 s).
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  return engines::NewEngineModule("Tovemo Node Module", kRows, sizeof kRows / sizeof kRows[0], out);
}
