// KEL_Module of net.dll: the node and its two account records.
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

extern "C" qvresult __cdecl KEL_Module(qvIComponentManager*, qvIFile*, qvIModule** out) {
  return engines::NewEngineModule("Tovemo Node Module", kRows, sizeof kRows / sizeof kRows[0], out);
}
