// Read-only operations of the text containers: views, comparisons, the
// framework's text hash and searches.
#include <string.h>

#include <type_traits>

#include "strings/string_ops.h"

namespace kelcore {

// Reads texts without changing or copying them: a substring is a view that borrows the original's
// units, and the rest compare, hash or scan units in place. Container lengths bound the loops, so
// Equals, Compare and the searches treat zero units inside a text like others, whereas Hash stops
// at the first one. Units are ordered and hashed as unsigned values, which makes the results
// independent of whether char is signed. Find and StartsWith share a replaceable comparator, with
// exact comparison as the default.
template <class S>
S Substring(const S& text, uint32 start, uint32 count) {
  if (start > text.m_length) start = text.m_length;
  // Subtracting after start is clamped cannot wrap, whereas start + count could. With length 5,
  // start 3 and count 0xFFFFFFFF, the view has 2 units.
  if (count > text.m_length - start) count = text.m_length - start;
  S view;
  view.m_data = text.m_data + start;
  view.m_length = count;
  // Only a view that reaches the end is followed by the text's terminator: "el" out of "hello" is
  // followed by "l". No ownership or sharing flag is passed on, as the view holds no reference.
  const bool reachesEnd = start + count == text.m_length;
  view.m_flags = reachesEnd && (text.m_flags & KEL_STRING_TERMINATED) ? KEL_STRING_TERMINATED : 0;
  return view;
}

// Other letters outside A-Z are left alone, so 0x00C9 and 0x00E9 stay different when case is
// ignored.
char16 FoldCase(char16 unit) {
  if (unit >= 'A' && unit <= 'Z') return static_cast<char16>(unit + ('a' - 'A'));
  if (unit == 0x0130) return 'i';
  if (unit == 0x212A) return 'k';
  return unit;
}

template <class C>
int32 CompareUnits(const C* a, const C* b, uint32 count) {
  typedef typename std::make_unsigned<C>::type U;
  for (uint32 i = 0; i < count; ++i) {
    if (a[i] != b[i]) return static_cast<int32>(static_cast<U>(a[i])) - static_cast<U>(b[i]);
  }
  return 0;
}

template <class C>
int32 CompareUnitsIgnoreCase(const C* a, const C* b, uint32 count) {
  typedef typename std::make_unsigned<C>::type U;
  for (uint32 i = 0; i < count; ++i) {
    // Bytes pass through the unsigned type, so 0xE9 reaches FoldCase as 0x00E9 and not as 0xFFE9.
    // Order follows the folded units: '_' (0x5F) sorts before 'A', which counts as 0x61.
    const int32 x = FoldCase(static_cast<U>(a[i]));
    const int32 y = FoldCase(static_cast<U>(b[i]));
    if (x != y) return x - y;
  }
  return 0;
}

template <class S>
bool Equals(const S& a, const S& b) {
  // The lengths are compared first so that memcmp cannot read past the shorter text. Flags play no
  // part.
  return a.m_length == b.m_length &&
         memcmp(a.m_data, b.m_data, a.m_length * sizeof(UnitOf<S>)) == 0;
}

template <class S>
bool EqualsUnits(const S& text, const UnitOf<S>* units) {
  if (!units) return text.m_length == 0;
  for (uint32 i = 0; i < text.m_length; ++i) {
    // The zero test keeps the loop inside `units`: for a text of 'a', 0, 'b' against "a", the
    // zeros at index 1 would match and the next read would pass the terminator.
    if (units[i] == 0 || units[i] != text.m_data[i]) return false;
  }
  // The text's units have all matched; a further unit here means that `units` is longer.
  return units[text.m_length] == 0;
}

template <class S>
bool EqualsAscii(const S& text, const char* ascii) {
  typedef typename std::make_unsigned<UnitOf<S>>::type U;
  if (!ascii) return text.m_length == 0;
  for (uint32 i = 0; i < text.m_length; ++i) {
    const uint8 byte = static_cast<uint8>(ascii[i]);
    if (byte == 0 || byte != static_cast<U>(text.m_data[i])) return false;
  }
  return ascii[text.m_length] == 0;
}

// The first differing unit decides; if there is none, the shorter text comes first, so "ab"
// against "abc" gives -1. Only the sign of the result has a fixed meaning.
template <class S>
int32 Compare(const S& a, const S& b) {
  if (&a == &b) return 0;
  const uint32 common = a.m_length < b.m_length ? a.m_length : b.m_length;
  const int32 result = CompareUnits(a.m_data, b.m_data, common);
  if (result != 0) return result;
  if (a.m_length == b.m_length) return 0;
  return a.m_length < b.m_length ? -1 : 1;
}

// Each step rotates the hash left by 4 bits, the top four returning at the bottom, and mixes in
// the next unit. For "ab", 0x61 becomes 0x610, and with 0x62 the result is 0x672.
template <class S>
uint32 Hash(const S& text) {
  typedef typename std::make_unsigned<UnitOf<S>>::type U;
  uint32 h = 0;
  for (uint32 i = 0; i < text.m_length && text.m_data[i] != 0; ++i)
    h = (h >> 28) ^ (h << 4) ^ static_cast<U>(text.m_data[i]);
  return h;
}

template <class S>
int32 Find(const S& text, const UnitOf<S>* sub, uint32 subLength, uint32 offset,
           UnitComparator<UnitOf<S>> compare) {
  if (!compare) compare = CompareUnits<UnitOf<S>>;
  if (subLength == kMeasure) subLength = MeasureUnits(sub);
  // Testing against the remainder avoids a wrapping sum and keeps the loop bound below from going
  // under zero. With length 5 and offset 3, a sub of 3 units exceeds the remaining 2. An empty sub
  // matches at the offset, even at the very end.
  if (offset > text.m_length || subLength > text.m_length - offset) return -1;
  for (uint32 i = offset; i <= text.m_length - subLength; ++i) {
    if (compare(text.m_data + i, sub, subLength) == 0) return static_cast<int32>(i);
  }
  return -1;
}

template <class S>
bool StartsWith(const S& text, const UnitOf<S>* prefix, uint32 length,
                UnitComparator<UnitOf<S>> compare) {
  if (!compare) compare = CompareUnits<UnitOf<S>>;
  if (length == kMeasure) length = MeasureUnits(prefix);
  // The length test must come first, as the comparator reads `length` units of the text. An empty
  // prefix matches.
  return length <= text.m_length && compare(text.m_data, prefix, length) == 0;
}

template <class S>
int32 FindUnit(const S& text, UnitOf<S> unit, uint32 offset) {
  for (uint32 i = offset; i < text.m_length; ++i) {
    if (text.m_data[i] == unit) return static_cast<int32>(i);
  }
  return -1;
}

template <class S>
int32 FindLastUnit(const S& text, UnitOf<S> unit) {
  // The counter stays one above the index examined, so the unsigned value can stop at 0 without
  // wrapping.
  for (uint32 i = text.m_length; i > 0; --i) {
    if (text.m_data[i - 1] == unit) return static_cast<int32>(i - 1);
  }
  return -1;
}

// The position in the text decides, not the order of the set: in "a,b;c" the set ";," finds index
// 1.
template <class S>
int32 FindFirstOf(const S& text, const UnitOf<S>* set, uint32 setLength, uint32 offset) {
  if (setLength == kMeasure) setLength = MeasureUnits(set);
  for (uint32 i = offset; i < text.m_length; ++i) {
    for (uint32 k = 0; k < setLength; ++k) {
      if (text.m_data[i] == set[k]) return static_cast<int32>(i);
    }
  }
  return -1;
}

// These two take a unit type rather than a container, so they are instantiated apart from the
// macro.
template int32 CompareUnits(const char*, const char*, uint32);
template int32 CompareUnits(const char16*, const char16*, uint32);
template int32 CompareUnitsIgnoreCase(const char*, const char*, uint32);
template int32 CompareUnitsIgnoreCase(const char16*, const char16*, uint32);

#define KEL_INSTANTIATE_SEARCH(S)                                                            \
  template S Substring(const S&, uint32, uint32);                                           \
  template bool Equals(const S&, const S&);                                                 \
  template bool EqualsUnits(const S&, const UnitOf<S>*);                                    \
  template bool EqualsAscii(const S&, const char*);                                         \
  template int32 Compare(const S&, const S&);                                               \
  template uint32 Hash(const S&);                                                           \
  template int32 Find(const S&, const UnitOf<S>*, uint32, uint32, UnitComparator<UnitOf<S>>); \
  template bool StartsWith(const S&, const UnitOf<S>*, uint32, UnitComparator<UnitOf<S>>);  \
  template int32 FindUnit(const S&, UnitOf<S>, uint32);                                     \
  template int32 FindLastUnit(const S&, UnitOf<S>);                                         \
  template int32 FindFirstOf(const S&, const UnitOf<S>*, uint32, uint32);

// Provides the definitions that other source files link to; both container kinds need them.
KEL_INSTANTIATE_SEARCH(qvStringContainer)
KEL_INSTANTIATE_SEARCH(qvWStringContainer)
#undef KEL_INSTANTIATE_SEARCH

}  // namespace kelcore
