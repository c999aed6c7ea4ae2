// The classes of ui.dll in registration order, each with its registry script
// and its creation. A class whose code is not in the library yet has no
// creation: no class factory serves it and its creating export answers
// CLASS_E_CLASSNOTAVAILABLE; it is registered all the same.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <winkit/com_module.h>

namespace ui {

winkit::ClassEntry* ClassTable();
size_t ClassCount();

// Any row of the table, with or without creation; null for another class.
const winkit::ClassEntry* FindClassRow(REFCLSID clsid);

}  // namespace ui
