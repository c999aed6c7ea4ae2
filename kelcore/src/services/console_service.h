// The console service component ("@core/consoleservice;1") and the extra
// fields of its built-in row: the interfaces it reports and its class-info
// cell.
#pragma once

#include "kel/components.h"
#include "kel/console.h"

namespace kelcore {

qvresult __cdecl ConsoleServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

// Reports qvIConsoleService alone: a KEL_Alloc array of one KEL_Alloc ID.
qvresult __cdecl ConsoleServiceGetInterfaces(uint32* count, qvID*** array);

// Holds the class info of the row's factory while one exists.
extern qvIClassInfo* g_consoleServiceClassInfo;

// Flags of the console service's row.
constexpr uint32 kConsoleServiceFlags = 3;

}  // namespace kelcore
