// The internal string operations of kelcore on qvStringContainer (8-bit) and
// qvWStringContainer (16-bit). Every text facility of the library is built on
// these; they follow the sharing, capacity and void rules of the containers.
// Changing operations return false when out of memory and then leave the
// text as it was.
#pragma once

#include "kel/base.h"
#include "kel/strings.h"

namespace kelcore {

constexpr uint32 kMeasure = 0xFFFFFFFFu;  // length: up to the first zero unit
constexpr uint32 kDataFlagsMask = 0x0000FFFFu;
constexpr uint32 kClassFlagsMask = 0xFFFF0000u;
constexpr uint32 kInlineCapacity = 63;  // units of an inline string, terminator not counted

template <class S> struct StringTraits;
template <> struct StringTraits<qvStringContainer> { typedef char Unit; };
template <> struct StringTraits<qvWStringContainer> { typedef char16 Unit; };
template <class S> using UnitOf = typename StringTraits<S>::Unit;

template <class C> struct ContainerFor;
template <> struct ContainerFor<char> { typedef qvStringContainer Type; };
template <> struct ContainerFor<char16> { typedef qvWStringContainer Type; };
template <class C> using ContainerOf = typename ContainerFor<C>::Type;

// The static empty text's single zero unit.
// Largest capacity whose buffer size (8-byte header, units, terminator)
// fits 32 bits.
template <class C> constexpr uint32 MaxCapacity() {
  return (0xFFFFFFFFu - 8) / sizeof(C) - 1 > 0x7FFFFFFFu ? 0x7FFFFFFFu
                                                          : (0xFFFFFFFFu - 8) / sizeof(C) - 1;
}

template <class C> C* EmptyUnits();
template <class C> uint32 MeasureUnits(const C* data);  // 0 for null

// Construction and release. A released text must be initialised again.
template <class S> void InitEmpty(S& text, uint32 classFlags = 0);
template <class S> void InitDependent(S& text, const UnitOf<S>* data, uint32 length,
                                      bool terminated);
template <class S> void ReleaseData(S& text);  // leaves the words as they are
template <class S> void MakeEmpty(S& text);    // the empty text, class flags kept

// Units that can be written in place, -1 when the text is not writable.
template <class S> int32 Capacity(const S& text);
template <class S> bool IsVoid(const S& text) { return (text.m_flags & KEL_STRING_VOID) != 0; }

template <class S> bool Assign(S& text, const UnitOf<S>* data, uint32 length = kMeasure);
template <class S> bool Assign(S& text, const S& source);  // shares a shared buffer
template <class S> void Adopt(S& text, UnitOf<S>* block, uint32 length = kMeasure);  // null: void
template <class S> bool Append(S& text, const UnitOf<S>* data, uint32 length = kMeasure);
template <class S> bool Append(S& text, const S& source);
template <class S> bool Insert(S& text, uint32 offset, const UnitOf<S>* data,
                               uint32 length = kMeasure);
template <class S> void Cut(S& text, uint32 offset, uint32 count);
// Offset clamped to the length, count to what remains; null data deletes.
template <class S> bool ReplaceRange(S& text, uint32 offset, uint32 count,
                                     const UnitOf<S>* data, uint32 length = kMeasure);
template <class S> void Truncate(S& text, uint32 length);  // only shortens
template <class S> bool SetCapacity(S& text, uint32 capacity);
template <class S> bool SetLength(S& text, uint32 length);
// Makes the units writable (a private copy when needed); null when out of memory.
template <class S> UnitOf<S>* MakeWritable(S& text);
template <class S> void SetVoid(S& text, bool isVoid);
// The text becomes the fragments one after the other.
template <class S> bool Concat(S& text, const S* const* fragments, uint32 count);

// A dependent view of part of a text: start clamped to the length, count to
// what remains. It must not outlive the text.
template <class S> S Substring(const S& text, uint32 start, uint32 count = kMeasure);

template <class C> using UnitComparator = int32 (*)(const C* a, const C* b, uint32 count);
template <class C> int32 CompareUnits(const C* a, const C* b, uint32 count);
template <class C> int32 CompareUnitsIgnoreCase(const C* a, const C* b, uint32 count);

template <class S> bool Equals(const S& a, const S& b);
// `units` zero-terminated; null equals exactly the empty text.
template <class S> bool EqualsUnits(const S& text, const UnitOf<S>* units);
// `text` zero-terminated 8-bit (16-bit units compared with the bytes widened);
// null equals exactly the empty text.
template <class S> bool EqualsAscii(const S& text, const char* ascii);
template <class S> int32 Compare(const S& a, const S& b);
template <class S> uint32 Hash(const S& text);
// Index of the first match at or after `offset`, -1 when none.
template <class S> int32 Find(const S& text, const UnitOf<S>* sub, uint32 subLength,
                              uint32 offset = 0, UnitComparator<UnitOf<S>> compare = nullptr);
template <class S> bool StartsWith(const S& text, const UnitOf<S>* prefix, uint32 length,
                                   UnitComparator<UnitOf<S>> compare = nullptr);
template <class S> int32 FindUnit(const S& text, UnitOf<S> unit, uint32 offset = 0);
template <class S> int32 FindLastUnit(const S& text, UnitOf<S> unit);
template <class S> int32 FindFirstOf(const S& text, const UnitOf<S>* set, uint32 setLength,
                                     uint32 offset = 0);

// Case folding for case-insensitive comparisons: A-Z, U+0130 and U+212A.
char16 FoldCase(char16 unit);

// New terminated KEL_Alloc copies; null when out of memory.
char* HeapCopy(const char* data, uint32 length);
char16* HeapCopy(const char16* data, uint32 length);
char* HeapNarrow(const char16* data, uint32 length);  // the low byte of each unit
char16* HeapWiden(const char* data, uint32 length);   // each byte as one unit
char16* HeapUtf8ToUtf16(const char* data, uint32 length);
// A terminated copy on the C heap, for tables that release with free(); null
// when out of memory.
char* CHeapCopy(const char* text);

// The static empty 16-bit text.
const qvWStringContainer& EmptyWideText();

}  // namespace kelcore
