/*
 * Gives AuxModuleTest's shared statics storage, null until SetUpTestSuite fills them.
 */
#include "module_support.h"

HMODULE AuxModuleTest::s_library = nullptr;
qvIModule* AuxModuleTest::s_module = nullptr;
RecordingManager* AuxModuleTest::s_manager = nullptr;
