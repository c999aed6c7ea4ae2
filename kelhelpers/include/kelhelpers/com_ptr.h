// An owning reference to an interface: released when dropped.
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"

namespace KEL {

template <class T>
using ComPtr = kel::InterfacePtr<T>;

}  // namespace KEL
