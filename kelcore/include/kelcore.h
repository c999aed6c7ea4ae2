// The kelcore interface: every exported KEL_* function and the framework's
// result codes. Other deliverables include this header only.
#pragma once

#include "kel/base.h"
#include "kel/results.h"
#include "kel/runtime.h"
#include "kel/ibase.h"
#include "kel/components.h"
#include "kel/component_manager.h"
#include "kel/module_loader.h"
#include "kel/cursor.h"
#include "kel/supports.h"
#include "kel/memory.h"
#include "kel/strings.h"
#include "kel/conversions.h"
#include "kel/time.h"
#include "kel/enumerator.h"
#include "kel/file.h"
#include "kel/atoms.h"
#include "kel/properties.h"
#include "kel/directory.h"
