// Parsing of conversions and the argument table of the wide printf engine.
#include "printf/wide_format_arguments.h"

#include <stdlib.h>

namespace kelcore {
namespace {

bool IsDigit(char16 c) { return c >= L'0' && c <= L'9'; }

// Reads decimal digits; false when the value exceeds 0x7FFFFFFF.
bool ReadDecimal(const char16*& p, int32* value) {
  uint32 v = 0;
  while (IsDigit(*p)) {
    uint32 digit = static_cast<uint32>(*p - L'0');
    if (v > (0x7FFFFFFFu - digit) / 10) return false;
    v = v * 10 + digit;
    ++p;
  }
  *value = static_cast<int32>(v);
  return true;
}

// Calls visit(conversion) for every conversion of the format ("%%" excluded,
// as is a "%" that the end of the format cuts short). False on a number that
// does not fit in 32 bits or when visit answers false.
template <typename Visit>
bool ForEachConversion(const char16* p, Visit visit) {
  while (*p) {
    if (*p++ != L'%') continue;
    if (*p == L'%') {
      ++p;
      continue;
    }
    Conversion c;
    if (!ParseConversion(p, &c, &p)) return false;
    if (c.type == 0) break;
    if (!visit(c)) return false;
  }
  return true;
}

}  // namespace

bool ParseConversion(const char16* p, Conversion* c, const char16** end) {
  c->numbered = false;
  c->argNumber = 0;
  c->flags = 0;
  c->width = 0;
  c->widthFromArg = false;
  c->precision = -1;
  c->precisionFromArg = false;
  c->size = 0;

  if (IsDigit(*p)) {
    const char16* q = p;
    int32 number;
    if (!ReadDecimal(q, &number)) return false;
    if (*q == L'$') {
      c->numbered = true;
      c->argNumber = static_cast<uint32>(number);
      p = q + 1;
    }
  }
  for (;; ++p) {
    if (*p == L'-')
      c->flags |= kFlagLeft;
    else if (*p == L'+')
      c->flags |= kFlagPlus;
    else if (*p == L' ')
      c->flags |= kFlagSpace;
    else if (*p == L'0')
      c->flags |= kFlagZeros;
    else
      break;
  }
  if (*p == L'*') {
    c->widthFromArg = true;
    ++p;
  } else if (!ReadDecimal(p, &c->width)) {
    return false;
  }
  if (*p == L'.') {
    ++p;
    if (*p == L'*') {
      c->precisionFromArg = true;
      ++p;
    } else if (!ReadDecimal(p, &c->precision)) {
      return false;
    }
  }
  if (*p == L'h') {
    c->size = 16;
    ++p;
  } else if (*p == L'l') {
    c->size = 32;
    ++p;
    if (*p == L'l') {
      c->size = 64;
      ++p;
    }
  } else if (*p == L'L') {
    c->size = 64;
    ++p;
  }
  c->type = *p;
  *end = *p ? p + 1 : p;
  return true;
}

ArgKind KindOf(const Conversion& c) {
  switch (c.type) {
    case L'd': case L'i': case L'u': case L'o': case L'x': case L'X':
      return c.size == 64 ? kArgInt64 : kArgInt32;
    case L'p': case L'c':
      return kArgInt32;
    case L's': case L'S': case L'n':
      return kArgPointer;
    case L'e': case L'E': case L'f': case L'g': case L'G':
      return kArgDouble;
    default:
      return kArgNone;
  }
}

void ReadArgument(va_list* args, ArgKind kind, ArgValue* value) {
  switch (kind) {
    case kArgInt64: value->i64 = va_arg(*args, int64); break;
    case kArgDouble: value->d = va_arg(*args, double); break;
    case kArgPointer: value->p = va_arg(*args, const void*); break;
    default: value->i32 = va_arg(*args, int32); break;
  }
}

ArgumentTable::~ArgumentTable() {
  if (m_entries != m_inline) free(m_entries);
}

bool ArgumentTable::Get(uint32 number, ArgKind kind, ArgValue* value) const {
  if (number < 1 || number > m_count) return false;
  const ArgEntry& entry = m_entries[number - 1];
  if (entry.kind == kArgNone || entry.kind != kind) return false;
  *value = entry.value;
  return true;
}

int32 ArgumentTable::Build(const char16* format, va_list* args) {
  uint32 numbered = 0;
  uint32 unnumbered = 0;
  uint32 highest = 0;
  bool ok = ForEachConversion(format, [&](const Conversion& c) {
    if (c.numbered) {
      ++numbered;
      if (c.argNumber > highest) highest = c.argNumber;
    } else {
      ++unnumbered;
    }
    return numbered == 0 || unnumbered == 0;
  });
  if (!ok) return -1;
  if (numbered == 0) return 0;
  // No number may exceed the count of numbered conversions, which also
  // bounds the table by the format's length.
  if (highest > numbered) return -1;

  if (highest > sizeof m_inline / sizeof m_inline[0]) {
    if (highest > static_cast<uint32>(-1) / sizeof(ArgEntry)) return -1;
    m_entries = static_cast<ArgEntry*>(malloc(highest * sizeof(ArgEntry)));
    if (!m_entries) {
      m_entries = m_inline;
      return -1;
    }
  }
  m_count = highest;
  for (uint32 i = 0; i < m_count; ++i) m_entries[i].kind = kArgNone;

  ok = ForEachConversion(format, [&](const Conversion& c) {
    if (c.widthFromArg || c.precisionFromArg) return false;
    if (c.argNumber < 1) return false;
    ArgKind kind = KindOf(c);
    if (kind == kArgNone) return false;
    ArgEntry& entry = m_entries[c.argNumber - 1];
    // One argument read as two different types has no single place.
    if (entry.kind != kArgNone && entry.kind != kind) return false;
    entry.kind = kind;
    return true;
  });
  if (!ok) return -1;

  // An argument no conversion names takes 4 bytes of the list.
  for (uint32 i = 0; i < m_count; ++i) ReadArgument(args, m_entries[i].kind, &m_entries[i].value);
  return 0;
}

}  // namespace kelcore
