// The eight pools of the wrappers that ui.dll's objects hand out.
#pragma once

namespace ui {

// Destroys every wrapper waiting in a pool; those in use are not touched.
// When the library unloads.
void EmptyObjectPools();

}  // namespace ui
