// The component helper layer: exceptions and their translation, reference
// counting, guards, string converters and component-manager shortcuts.
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/bool_out_param.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/guards.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/progress.h"
#include "kelhelpers/ref_count.h"
#include "kelhelpers/strings.h"
#include "kelhelpers/threads.h"
