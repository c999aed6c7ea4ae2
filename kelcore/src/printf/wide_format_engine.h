// The wide (UTF-16) printf engine: it walks a 16-bit format and hands every
// piece of output to a sink function. The KEL_sw* exports supply the sinks
// (fixed buffer, growing heap buffer, string container).
#pragma once

#include <stdarg.h>

#include "kel/base.h"

namespace kelcore {

struct WideFormatState;

// Receives `count` units (count > 0). A negative answer stops formatting and
// becomes the engine's result.
typedef int32 (*WideFormatSink)(WideFormatState* state, const char16* units, uint32 count);

struct WideFormatState {
  WideFormatSink m_sink;
  char16* m_base;     // buffer start (buffer sinks)
  char16* m_cur;      // current end of the output in the buffer
  uint32 m_capacity;  // buffer size in units
  void* m_closure;    // sink-specific: the container of the container sink
};

// Formats `format` with `args` into the state's sink, then sends one zero
// unit. Returns the sink's last answer (0), its first negative answer, or -1
// for a bad format (mixed or bad argument numbers) or a size that would
// overflow.
int32 WideFormat(WideFormatState* state, const char16* format, va_list args);

}  // namespace kelcore
