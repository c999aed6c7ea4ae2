// Buffer preparation shared by the string operations: every growing
// operation asks PrepareBuffer for room and then fills the units itself.
#pragma once

#include "strings/string_ops.h"

namespace kelcore {

// Data and flags that a replaced buffer leaves to the caller, who copies
// what it keeps and then releases them.
template <class S>
struct OldData {
  UnitOf<S>* m_data;
  uint32 m_flags;
};

enum class Prepared { kInPlace, kReplaced, kFailed };

// Room for `capacity` units plus a terminator. In place the units are kept
// (a sole-owner shared buffer may move); on kReplaced the text points at a
// new, unfilled buffer of the same length and `old` holds the previous data;
// on kFailed nothing changed.
template <class S> Prepared PrepareBuffer(S& text, uint64 capacity, OldData<S>* old);
template <class S> void ReleaseOldData(const OldData<S>& old);

// Writes a zero unit at `index` unless that would pass the end of an
// adopted block that came without a terminator; call before the length
// changes.
template <class S> void TerminateAt(S& text, uint32 index);

// Whether `data` lies in the storage of `text`.
template <class S> bool LiesInBuffer(const S& text, const UnitOf<S>* data, uint32 length);

}  // namespace kelcore
