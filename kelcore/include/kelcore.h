// The kelcore interface: every exported KEL_* function and the framework's
// result codes. Other deliverables include this header only.
#pragma once

#include "kel/base.h"
#include "kel/results.h"
#include "kel/runtime.h"
#include "kel/ibase.h"
#include "kel/components.h"
#include "kel/memory.h"
#include "kel/strings.h"
#include "kel/conversions.h"
#include "kel/time.h"
#include "kel/wprintf.h"
#include "kel/enumerator.h"
#include "kel/file.h"
#include "kel/weak_reference.h"
#include "kel/supports.h"
#include "kel/thread.h"
#include "kel/observer.h"
#include "kel/event_queue.h"
#include "kel/memory_service.h"
#include "kel/categories.h"
#include "kel/streams.h"
