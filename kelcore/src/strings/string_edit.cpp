// Editing operations of the text containers: replacing a range and the
// assignments, appends, inserts and cuts built on it, and concatenation.
#include <string.h>

#include "strings/shared_text_buffer.h"
#include "strings/string_storage.h"
#include "strings/string_types.h"

namespace kelcore {

// Funnels the edits of a text through ReplaceRange, which clamps the range, makes room with
// PrepareBuffer, moves the suffix, writes the new units and then sets terminator and length.
// Append, Insert and Cut are ReplaceRange calls with a suitable offset, count or null data, and
// Truncate goes through Cut. Assign uses it too, except that it shares an already shared buffer
// and handles empty and void sources itself. Concat sizes the whole result first and fills the
// buffer in one pass. The old data must stay alive until nothing more is read from it.
template <class S>
bool ReplaceRange(S& text, uint32 offset, uint32 count, const UnitOf<S>* data, uint32 length) {
  typedef UnitOf<S> C;
  const uint32 total = text.m_length;
  if (offset > total) offset = total;
  // Comparing with the remainder cannot wrap, as offset is already at most total. With total 5,
  // offset 3 and count 0xFFFFFFFF, count becomes 2.
  if (count > total - offset) count = total - offset;
  const uint32 inserted = !data ? 0 : length == kMeasure ? MeasureUnits(data) : length;
  if (count == 0 && inserted == 0) return true;

  // New units taken from the text's own buffer would be moved or released before they are read, so
  // they are copied aside first. The nested call then works from the copy.
  if (inserted != 0 && LiesInBuffer(text, data, inserted)) {
    InlineString<C> copy;
    if (!copy.Assign(data, inserted)) return false;
    return ReplaceRange(text, offset, count, copy.Data(), inserted);
  }

  // Computed in 64 bits so that PrepareBuffer sees the true size even when the sum exceeds 32
  // bits.
  const uint64 newLength = static_cast<uint64>(total) - count + inserted;
  if (newLength == 0) {
    MakeEmpty(text);
    return true;
  }
  OldData<S> old;
  const Prepared prepared = PrepareBuffer(text, newLength, &old);
  if (prepared == Prepared::kFailed) return false;

  const uint32 suffix = total - offset - count;
  // A replaced buffer starts without the kept units: prefix and suffix are copied from the old
  // data, which can be released only after that.
  if (prepared == Prepared::kReplaced) {
    memcpy(text.m_data, old.m_data, offset * sizeof(C));
    memcpy(text.m_data + offset + inserted, old.m_data + offset + count, suffix * sizeof(C));
    ReleaseOldData(old);
  } else if (count != inserted) {
    // The suffix must move before the new units are written, or a longer insertion would overwrite
    // it. Replacing 3 units at offset 2 of "abcdef" by one moves "f" from index 5 to 3. The ranges
    // may overlap, hence memmove.
    memmove(text.m_data + offset + inserted, text.m_data + offset + count, suffix * sizeof(C));
  }
  if (inserted) memcpy(text.m_data + offset, data, inserted * sizeof(C));
  TerminateAt(text, static_cast<uint32>(newLength));
  text.m_length = static_cast<uint32>(newLength);
  return true;
}

template <class S>
bool Assign(S& text, const UnitOf<S>* data, uint32 length) {
  const uint32 units = !data ? 0 : length == kMeasure ? MeasureUnits(data) : length;
  // Emptying goes through MakeEmpty because ReplaceRange returns early, changing nothing, when the
  // text already has no units.
  if (units == 0) {
    MakeEmpty(text);
    return true;
  }
  return ReplaceRange(text, 0, text.m_length, data, units);
}

template <class S>
bool Assign(S& text, const S& source) {
  if (&text == &source) return true;
  if (source.m_flags & KEL_STRING_SHARED) {
    // The new reference is taken before the text lets go of its own data, which may be this same
    // buffer.
    SharedTextBuffer::FromData(source.m_data)->AddRef();
    ReleaseData(text);
    text.m_data = source.m_data;
    text.m_length = source.m_length;
    // The upper 16 bits belong to the destination and survive; its old data flags are dropped,
    // since they described the released data.
    text.m_flags = (text.m_flags & kClassFlagsMask) | KEL_STRING_TERMINATED | KEL_STRING_SHARED;
    return true;
  }
  if (IsVoid(source)) {
    SetVoid(text, true);
    return true;
  }
  return Assign(text, source.m_data, source.m_length);
}

template <class S>
bool Append(S& text, const UnitOf<S>* data, uint32 length) {
  if (!data) return true;
  return ReplaceRange(text, text.m_length, 0, data, length);
}

// Appending a text to itself works, because ReplaceRange copies units that lie in the destination
// first: "ab" becomes "abab".
template <class S>
bool Append(S& text, const S& source) {
  return ReplaceRange(text, text.m_length, 0, source.m_data, source.m_length);
}

template <class S>
bool Insert(S& text, uint32 offset, const UnitOf<S>* data, uint32 length) {
  if (!data) return true;
  return ReplaceRange(text, offset, 0, data, length);
}

// Null data inserts nothing, so only the suffix moves down: cutting 3 units at offset 1 of "hello"
// leaves "ho".
template <class S>
void Cut(S& text, uint32 offset, uint32 count) {
  ReplaceRange(text, offset, count, static_cast<const UnitOf<S>*>(nullptr), 0);
}

template <class S>
void Truncate(S& text, uint32 length) {
  // Without the test, the subtraction would wrap for a length beyond the text's.
  if (length < text.m_length) Cut(text, length, text.m_length - length);
}

template <class S>
bool Concat(S& text, const S* const* fragments, uint32 count) {
  typedef UnitOf<S> C;
  uint64 total = 0;
  bool overlaps = false;
  for (uint32 i = 0; i < count; ++i) {
    const S& fragment = *fragments[i];
    total += fragment.m_length;
    // Catches the text itself as a fragment as well as views into its buffer.
    if (&fragment == &text || LiesInBuffer(text, fragment.m_data, fragment.m_length))
      overlaps = true;
  }
  if (total > MaxCapacity<C>()) return false;
  if (overlaps) {
    // Building in a separate text keeps the overlapping fragments readable until all are copied.
    BasicString<C> result;
    if (!Concat(result.Text(), fragments, count)) return false;
    return Assign(text, result.Text());
  }
  if (total == 0) {
    MakeEmpty(text);
    return true;
  }
  OldData<S> old;
  const Prepared prepared = PrepareBuffer(text, total, &old);
  if (prepared == Prepared::kFailed) return false;
  // Unlike in ReplaceRange, the old data can go at once: no fragment lies in it, and none of it is
  // kept.
  if (prepared == Prepared::kReplaced) ReleaseOldData(old);
  C* out = text.m_data;
  for (uint32 i = 0; i < count; ++i) {
    memcpy(out, fragments[i]->m_data, fragments[i]->m_length * sizeof(C));
    out += fragments[i]->m_length;
  }
  TerminateAt(text, static_cast<uint32>(total));
  text.m_length = static_cast<uint32>(total);
  return true;
}

#define KEL_INSTANTIATE_EDIT(S)                                          \
  template bool ReplaceRange(S&, uint32, uint32, const UnitOf<S>*, uint32); \
  template bool Assign(S&, const UnitOf<S>*, uint32);                   \
  template bool Assign(S&, const S&);                                   \
  template bool Append(S&, const UnitOf<S>*, uint32);                   \
  template bool Append(S&, const S&);                                   \
  template bool Insert(S&, uint32, const UnitOf<S>*, uint32);           \
  template void Cut(S&, uint32, uint32);                                \
  template void Truncate(S&, uint32);                                   \
  template bool Concat(S&, const S* const*, uint32);

// The templates are defined only in this source file, so other files can link to them only through
// these instantiations. A new operation needs its line in the macro.
KEL_INSTANTIATE_EDIT(qvStringContainer)
KEL_INSTANTIATE_EDIT(qvWStringContainer)
#undef KEL_INSTANTIATE_EDIT

}  // namespace kelcore
