// The KEL_sw* exports: the wide engine with a fixed buffer, a growing C-heap
// buffer or a string container as its sink.
#include <stdlib.h>

#include "kel/wprintf.h"
#include "strings/string_ops.h"
#include "printf/wide_format_engine.h"
#include "printf/wide_format_sinks.h"

namespace {

using kelcore::WideFormatState;

// Formats into the growing sink that starts with `text` of `length` units as
// both content and capacity. The block, or null after freeing it on failure.
char16* FormatToHeap(char16* text, uint32 length, const char16* format, va_list args) {
  WideFormatState state;
  state.m_sink = kelcore::GrowingBufferSink;
  state.m_base = text;
  state.m_cur = text ? text + length : nullptr;
  state.m_capacity = length;
  state.m_closure = nullptr;
  if (kelcore::WideFormat(&state, format, args) < 0) {
    free(state.m_base);
    return nullptr;
  }
  return state.m_base;
}

}  // namespace

KEL_API(uint32) KEL_swnprintf(char16* buffer, uint32 size, const char16* format, ...) {
  va_list args;
  va_start(args, format);
  uint32 n = KEL_vswnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

KEL_API(uint32) KEL_vswnprintf(char16* buffer, uint32 size, const char16* format, va_list args) {
  if (static_cast<int32>(size) <= 0) return 0;
  WideFormatState state;
  state.m_sink = kelcore::FixedBufferSink;
  state.m_base = buffer;
  state.m_cur = buffer;
  state.m_capacity = size;
  state.m_closure = nullptr;
  int32 rv = kelcore::WideFormat(&state, format, args);
  uint32 written = static_cast<uint32>(state.m_cur - buffer);
  // A failed call keeps what it wrote before the failure, terminated.
  if (rv < 0 && written < size) {
    buffer[written] = 0;
    return written;
  }
  // The output was cut to the buffer: its last unit becomes the terminator.
  if (state.m_cur[-1] != 0) state.m_cur[-1] = 0;
  return written - 1;
}

KEL_API(char16*) KEL_swmprintf(const char16* format, ...) {
  va_list args;
  va_start(args, format);
  char16* text = FormatToHeap(nullptr, 0, format, args);
  va_end(args);
  return text;
}

KEL_API(char16*) KEL_vswmprintf(const char16* format, va_list args) {
  return FormatToHeap(nullptr, 0, format, args);
}

// The same C heap as KEL_smprintf_free.
KEL_API(void) KEL_swmprintf_free(char16* text) { free(text); }

KEL_API(char16*) KEL_swprintf_append(char16* text, const char16* format, ...) {
  va_list args;
  va_start(args, format);
  char16* result = KEL_vswprintf_append(text, format, args);
  va_end(args);
  return result;
}

KEL_API(char16*) KEL_vswprintf_append(char16* text, const char16* format, va_list args) {
  uint32 length = 0;
  if (text)
    while (text[length]) ++length;
  return FormatToHeap(text, length, format, args);
}

KEL_API(int32) KEL_swsprintf(qvWStringContainer* out, const char16* format, ...) {
  va_list args;
  va_start(args, format);
  int32 rv = KEL_vswsprintf(out, format, args);
  va_end(args);
  return rv;
}

KEL_API(int32) KEL_vswsprintf(qvWStringContainer* out, const char16* format, va_list args) {
  if (!out) return -1;
  kelcore::MakeEmpty(*out);  // releases the old text
  WideFormatState state;
  state.m_sink = kelcore::WideContainerSink;
  state.m_base = nullptr;
  state.m_cur = nullptr;
  state.m_capacity = 0;
  state.m_closure = out;
  return kelcore::WideFormat(&state, format, args);
}
