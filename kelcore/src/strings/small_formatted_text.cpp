// Short formatted texts in a 16-byte area, viewed as a dependent text.
#include <string.h>

#include "kel/runtime.h"
#include "strings/string_types.h"

namespace kelcore {

SmallFormattedText::SmallFormattedText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_buffer[0] = 0;
  KEL_vsnprintf(m_buffer, sizeof(m_buffer), format, args);
  va_end(args);
  InitDependent(m_text, m_buffer, static_cast<uint32>(strlen(m_buffer)), true);
}

}  // namespace kelcore
