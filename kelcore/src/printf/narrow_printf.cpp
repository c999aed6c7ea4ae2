// Narrow formatted printing: the runtime's printf family under our names.
#include <prprf.h>

#include "kel/runtime.h"

// The text is newly allocated and belongs to the caller, who gives it back through
// KEL_smprintf_free; null means failure.
KEL_API(char*) KEL_smprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = PR_vsmprintf(format, args);
  va_end(args);
  return text;
}

KEL_API(char*) KEL_vsmprintf(const char* format, va_list args) { return PR_vsmprintf(format, args); }

KEL_API(void) KEL_smprintf_free(char* text) { PR_smprintf_free(text); }

KEL_API(uint32) KEL_snprintf(char* buffer, uint32 size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  uint32 n = KEL_vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

KEL_API(uint32) KEL_vsnprintf(char* buffer, uint32 size, const char* format, va_list args) {
  // A size that is 0 or negative as a signed count writes nothing.
  if (static_cast<int32>(size) <= 0) return 0;
  // Text too long for the buffer is cut, and the terminator still fits within the size.
  return PR_vsnprintf(buffer, size, format, args);
}

// Takes over `text`, which must be null or come from this printf family. The block may move, so
// only the returned pointer may be used afterwards.
KEL_API(char*) KEL_sprintf_append(char* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* result = PR_vsprintf_append(text, format, args);
  va_end(args);
  return result;
}

KEL_API(char*) KEL_vsprintf_append(char* text, const char* format, va_list args) {
  return PR_vsprintf_append(text, format, args);
}
