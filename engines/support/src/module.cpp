#include "engines/module.h"

#include <vector>

namespace engines {
namespace {

// The records handed to the generic module; one set per engine library,
// made on the loading thread and kept until the library goes.
std::vector<qvComponentInfo>* g_components = nullptr;

}  // namespace

qvresult NewEngineModule(const char* name, const KEL::ComponentRow* rows, uint32 count, qvIModule** out) {
  return KEL::Guarded([&] {
    if (!g_components) g_components = new std::vector<qvComponentInfo>(KEL::ComponentInfos(rows, count));
    qvModuleInfo info = {};
    info.m_version = 0x15000;
    info.m_name = name;
    info.m_components = g_components->data();
    info.m_count = static_cast<uint32>(g_components->size());
    return KEL_NewModule(&info, out);
  });
}

}  // namespace engines
