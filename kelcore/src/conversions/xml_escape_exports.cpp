// XML escaping of the five special characters into new KEL_Alloc blocks.
#include <string.h>
#include <wchar.h>

#include <type_traits>

#include "kel/conversions.h"
#include "kel/memory.h"

namespace {

// The entity for a unit, or null when the unit stays as it is.
const char* EntityFor(uint32 unit) {
  switch (unit) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

// Room for every unit becoming a six-unit entity, and a terminator.
template <class C>
C* AllocateEscaped(uint32 length) {
  const uint64 bytes = (static_cast<uint64>(length) * 6 + 1) * sizeof(C);
  if (bytes > 0xFFFFFFFFu) return nullptr;
  return static_cast<C*>(KEL_Alloc(static_cast<uint32>(bytes)));
}

template <class C>
void Escape(const C* text, uint32 length, C* out) {
  typedef typename std::make_unsigned<C>::type U;
  for (uint32 i = 0; i < length; ++i) {
    const char* entity = EntityFor(static_cast<U>(text[i]));
    if (!entity) {
      *out++ = text[i];
      continue;
    }
    while (*entity) *out++ = static_cast<C>(*entity++);
  }
  *out = 0;
}

}  // namespace

KEL_API(char*) KEL_EscapeXML(const char* text) {
  if (!text) return nullptr;
  const uint32 length = static_cast<uint32>(strlen(text));
  char* result = AllocateEscaped<char>(length);
  if (result) Escape(text, length, result);
  return result;
}

KEL_API(char16*) KEL_EscapeXMLW(const char16* text, int32 length) {
  if (!text || length < 0) length = text ? static_cast<int32>(wcslen(text)) : 0;
  char16* result = AllocateEscaped<char16>(static_cast<uint32>(length));
  if (result) Escape(text, static_cast<uint32>(length), result);
  return result;
}
