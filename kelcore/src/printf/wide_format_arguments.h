// Conversions of the wide printf engine: parsing one conversion, the
// argument each takes, and the argument table of formats that number their
// arguments.
//
// Syntax: "%" [number "$"] [flags "-+ 0"] [width | "*"] ["." precision | ".*"]
// [size "h" | "l" | "ll" | "L"] conversion. Either every conversion of a
// format numbers its argument or none does.
#pragma once

#include <stdarg.h>

#include "kel/base.h"

namespace kelcore {

const uint32 kFlagLeft = 0x1;
const uint32 kFlagPlus = 0x2;
const uint32 kFlagSpace = 0x4;
const uint32 kFlagZeros = 0x8;

// How an argument sits in the argument list: 64-bit integers and doubles
// take 8 bytes, everything else 4.
enum ArgKind : uint8 { kArgNone, kArgInt32, kArgInt64, kArgDouble, kArgPointer };

union ArgValue {
  int32 i32;
  int64 i64;
  double d;
  const void* p;
};

struct ArgEntry {
  ArgKind kind;
  ArgValue value;
};

// One conversion of a format, as written.
struct Conversion {
  bool numbered;
  uint32 argNumber;  // 1-based, when numbered
  uint32 flags;
  int32 width;
  bool widthFromArg;
  int32 precision;  // -1: none
  bool precisionFromArg;
  int32 size;    // 0 (int), 16, 32 or 64 bits
  char16 type;   // 0 when the format ends inside the conversion
};

// The arguments of a format with argument numbers, read from the list once in
// order. Up to 20 entries are held inline, more come from the C heap.
class ArgumentTable {
 public:
  ArgumentTable() : m_entries(m_inline), m_count(0) {}
  ~ArgumentTable();
  ArgumentTable(const ArgumentTable&) = delete;
  ArgumentTable& operator=(const ArgumentTable&) = delete;

  // Scans the format; when it uses argument numbers, fills the table from
  // `args`. 0 on success (also for a format without numbers), -1 when the
  // numbers are bad or the table cannot be allocated.
  int32 Build(const char16* format, va_list* args);

  // The value for a numbered conversion, false when its entry has no type
  // or another one.
  bool Get(uint32 number, ArgKind kind, ArgValue* value) const;

 private:
  ArgEntry m_inline[20];
  ArgEntry* m_entries;
  uint32 m_count;
};

// Parses the conversion after its "%"; `*end` is past the conversion
// character. False on a number too large for 32 bits.
bool ParseConversion(const char16* p, Conversion* c, const char16** end);

// The argument a conversion takes; kArgNone for conversions that take none
// (and so may not carry an argument number).
ArgKind KindOf(const Conversion& c);

// Takes the next argument of the kind from the list.
void ReadArgument(va_list* args, ArgKind kind, ArgValue* value);

}  // namespace kelcore
