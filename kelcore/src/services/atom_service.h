// The "Atom Service" component: the atom table by UTF-16 text.
#pragma once

#include "kel/atoms.h"

namespace kelcore {

// Component constructor; refuses an outer object.
qvresult AtomServiceConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
