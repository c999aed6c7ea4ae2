// Sinks of the wide printf engine. The buffer sinks keep the output between
// m_base and m_cur; the container sink appends to a string container.
#pragma once

#include "printf/wide_format_engine.h"

namespace kelcore {

// Copies while room remains within m_capacity units; the rest is dropped.
int32 FixedBufferSink(WideFormatState* state, const char16* units, uint32 count);

// A C-heap block (null at first) that grows by the larger of the piece and
// 32 units; -1 when the block cannot grow or its size would overflow.
int32 GrowingBufferSink(WideFormatState* state, const char16* units, uint32 count);

// Appends every piece whose first unit is not zero to the
// qvWStringContainer in m_closure; -1 when the text cannot grow.
int32 WideContainerSink(WideFormatState* state, const char16* units, uint32 count);

}  // namespace kelcore
