// KEL_ssprintf: the runtime's narrow printf appending to an 8-bit container.
#include <prprf.h>

#include "kel/wprintf.h"
#include "strings/string_ops.h"

namespace {

struct NarrowContainerSink {
  qvStringContainer* m_container;
  uint32 m_produced;  // bytes, the terminator included
};

PRIntn AppendToContainer(void* arg, const char* bytes, PRUint32 count) {
  NarrowContainerSink* sink = static_cast<NarrowContainerSink*>(arg);
  // Keeps the total within int32. The subtraction cannot wrap, because the total never passes
  // 0x7FFFFFFF.
  if (count > 0x7FFFFFFFu - sink->m_produced) return -1;
  sink->m_produced += count;
  // The closing terminator is counted but not appended: "ab" produces 3 while the container gets 2
  // bytes.
  if (count == 0 || bytes[0] == 0) return 0;
  return kelcore::Append(*sink->m_container, bytes, count) ? 0 : -1;
}

}  // namespace

KEL_API(int32) KEL_ssprintf(qvStringContainer* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32 rv = KEL_vssprintf(out, format, args);
  va_end(args);
  return rv;
}

// No argument may point into the text of `out`, which is emptied before formatting starts. After a
// failure the container may hold part of the output.
KEL_API(int32) KEL_vssprintf(qvStringContainer* out, const char* format, va_list args) {
  if (!out || !format) return -1;
  kelcore::MakeEmpty(*out);  // releases the old text
  NarrowContainerSink sink = {out, 0};
  if (PR_vsxprintf(AppendToContainer, &sink, format, args) == static_cast<PRUint32>(-1)) return -1;
  return static_cast<int32>(sink.m_produced);
}
