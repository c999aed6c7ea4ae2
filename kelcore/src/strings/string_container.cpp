// Storage of the text containers: the empty text, capacity, buffer
// preparation, release, and the capacity, length and void changes.
#include <string.h>

#include "kel/memory.h"
#include "strings/shared_text_buffer.h"
#include "strings/string_storage.h"
#include "strings/string_types.h"

namespace kelcore {
namespace {

// Never written: the empty text is not writable. Kept in writable storage
// so that a stray terminator write on it is harmless.
char g_emptyUnits8[1] = {0};
char16 g_emptyUnits16[1] = {0};

// Valid only for texts flagged KEL_STRING_CLASS_INLINE or KEL_STRING_INLINE, since it reads fields
// a plain container lacks.
template <class S>
const InlineHeader<UnitOf<S>>& InlineOf(const S& text) {
  return reinterpret_cast<const InlineHeader<UnitOf<S>>&>(text);
}

}  // namespace

// MakeWritable recognises the empty text by this address, so there must be one per unit type.
template <> char* EmptyUnits<char>() { return g_emptyUnits8; }
template <> char16* EmptyUnits<char16>() { return g_emptyUnits16; }

template <class C>
uint32 MeasureUnits(const C* data) {
  if (!data) return 0;
  const C* p = data;
  while (*p) ++p;
  return static_cast<uint32>(p - data);
}

// Overwrites the fields without releasing anything; a text that holds a buffer goes through
// MakeEmpty.
template <class S>
void InitEmpty(S& text, uint32 classFlags) {
  text.m_data = EmptyUnits<UnitOf<S>>();
  text.m_length = 0;
  text.m_flags = (classFlags & kClassFlagsMask) | KEL_STRING_TERMINATED;
}

template <class S>
void InitDependent(S& text, const UnitOf<S>* data, uint32 length, bool terminated) {
  if (!data) {
    InitEmpty(text);
    return;
  }
  text.m_data = const_cast<UnitOf<S>*>(data);
  text.m_length = length == kMeasure ? MeasureUnits(data) : length;
  // Without an owned or shared flag the data is never freed here, and Capacity reports -1, so
  // MakeWritable copies it first.
  text.m_flags = terminated ? KEL_STRING_TERMINATED : 0;
}

// Inline and dependent data match neither flag and need no release.
template <class S>
void ReleaseOldData(const OldData<S>& old) {
  if (old.m_flags & KEL_STRING_SHARED)
    SharedTextBuffer::FromData(old.m_data)->Release();
  else if (old.m_flags & KEL_STRING_OWNED)
    KEL_Free(old.m_data);
}

template <class S>
void ReleaseData(S& text) {
  // The fields keep their old values, pointer included, so the caller must set them anew before
  // the text is used.
  ReleaseOldData(OldData<S>{text.m_data, text.m_flags});
}

template <class S>
void MakeEmpty(S& text) {
  ReleaseData(text);
  // Of the old flags just the class bits survive; storage and void bits are dropped.
  InitEmpty(text, text.m_flags);
}

// Counts units without the terminator; -1 means the data must not be written. A sole-held shared
// buffer of 32 bytes holds 15 char16 units. For an owned block only the text length is known to
// fit.
template <class S>
int32 Capacity(const S& text) {
  typedef UnitOf<S> C;
  if (text.m_flags & KEL_STRING_SHARED) {
    const SharedTextBuffer* buffer = SharedTextBuffer::FromData(text.m_data);
    if (buffer->IsShared()) return -1;
    return static_cast<int32>(buffer->m_storageSize / sizeof(C) - 1);
  }
  if (text.m_flags & KEL_STRING_INLINE) return static_cast<int32>(InlineOf(text).m_inlineCapacity);
  if (text.m_flags & KEL_STRING_OWNED) return static_cast<int32>(text.m_length);
  return -1;
}

// Makes room for `capacity` units. kInPlace means the content is still there, though m_data may
// have moved. kReplaced means a new buffer without content: the caller must copy from *old and
// then release it. kFailed leaves the text as it was. m_length is not touched in any case.
template <class S>
Prepared PrepareBuffer(S& text, uint64 capacity, OldData<S>* old) {
  typedef UnitOf<S> C;
  const uint64 maximum = MaxCapacity<C>();
  if (capacity > maximum) return Prepared::kFailed;
  const int32 current = Capacity(text);
  if (current >= 0 && static_cast<uint64>(current) >= capacity) return Prepared::kInPlace;

  uint64 newCapacity = capacity;
  if (current > 0) {
    // Doubling keeps repeated appends from reallocating each time: from 10, a request for 35 goes
    // to 20, then 40. With no current capacity the request is taken exactly.
    newCapacity = static_cast<uint64>(current);
    while (newCapacity < capacity) newCapacity *= 2;
    if (newCapacity > maximum) return Prepared::kFailed;
  }
  const uint32 storageSize = static_cast<uint32>((newCapacity + 1) * sizeof(C));

  // A capacity of 0 or more on a shared buffer means this text is its sole holder, so it may be
  // resized.
  if ((text.m_flags & KEL_STRING_SHARED) && current >= 0) {
    SharedTextBuffer* buffer = SharedTextBuffer::FromData(text.m_data)->Resize(storageSize);
    if (!buffer) return Prepared::kFailed;
    text.m_data = static_cast<C*>(buffer->Data());
    return Prepared::kInPlace;
  }

  const uint32 classFlags = text.m_flags & kClassFlagsMask;
  // A text already in its inline buffer cannot get here, as the new capacity would exceed the
  // inline one; old and new data are therefore distinct.
  if ((classFlags & KEL_STRING_CLASS_INLINE) && newCapacity < InlineOf(text).m_inlineCapacity) {
    *old = OldData<S>{text.m_data, text.m_flags};
    text.m_data = InlineOf(text).m_inlineBuffer;
    text.m_flags = classFlags | KEL_STRING_INLINE | KEL_STRING_TERMINATED;
    return Prepared::kReplaced;
  }

  SharedTextBuffer* buffer = SharedTextBuffer::Create(storageSize);
  if (!buffer) return Prepared::kFailed;
  *old = OldData<S>{text.m_data, text.m_flags};
  text.m_data = static_cast<C*>(buffer->Data());
  text.m_flags = classFlags | KEL_STRING_SHARED | KEL_STRING_TERMINATED;
  return Prepared::kReplaced;
}

template <class S>
void TerminateAt(S& text, uint32 index) {
  const bool adopted = (text.m_flags & (KEL_STRING_SHARED | KEL_STRING_INLINE)) == 0;
  // An adopted block not marked as terminated may end right at its length. With 5 units, index 5
  // may lie outside and is skipped, while index 3 is inside and written.
  if (adopted && index >= text.m_length && !(text.m_flags & KEL_STRING_TERMINATED)) return;
  text.m_data[index] = 0;
  text.m_flags |= KEL_STRING_TERMINATED;
}

template <class S>
bool LiesInBuffer(const S& text, const UnitOf<S>* data, uint32 length) {
  const int32 capacity = Capacity(text);
  uint32 units = text.m_length;
  if (capacity > 0 && static_cast<uint32>(capacity) > units) units = static_cast<uint32>(capacity);
  // The terminator's unit counts too. With length 5 and capacity 15 the range is 16 units: data at
  // begin + 15 overlaps, at begin + 16 it does not.
  ++units;
  const UnitOf<S>* begin = text.m_data;
  return data < begin + units && data + length > begin;
}

template <class S>
bool SetCapacity(S& text, uint32 capacity) {
  if (capacity == 0) {
    MakeEmpty(text);
    return true;
  }
  OldData<S> old;
  const Prepared prepared = PrepareBuffer(text, capacity, &old);
  if (prepared == Prepared::kFailed) return false;
  // A capacity below the length cuts the text: 10 units with capacity 4 keep 4.
  const uint32 kept = text.m_length < capacity ? text.m_length : capacity;
  if (prepared == Prepared::kReplaced) {
    // Copy before releasing, since the release may free the old block.
    memcpy(text.m_data, old.m_data, kept * sizeof(UnitOf<S>));
    ReleaseOldData(old);
    text.m_data[capacity] = 0;
  } else {
    TerminateAt(text, capacity);
  }
  TerminateAt(text, kept);
  text.m_length = kept;
  return true;
}

template <class S>
bool SetLength(S& text, uint32 length) {
  if (length == 0) {
    MakeEmpty(text);
    return true;
  }
  SetCapacity(text, length);
  const int32 capacity = Capacity(text);
  // Asks for the capacity instead of using SetCapacity's result. When growing, the units past the
  // old text have no defined content until the caller fills them.
  if (capacity < 0 || static_cast<uint32>(capacity) < length) return false;
  TerminateAt(text, length);
  text.m_length = length;
  return true;
}

template <class S>
UnitOf<S>* MakeWritable(S& text) {
  // The empty text is returned as it is, though not writable: it has no units to change.
  if (Capacity(text) >= 0 || text.m_data == EmptyUnits<UnitOf<S>>()) return text.m_data;
  OldData<S> old;
  // The capacity is -1 here, so kInPlace cannot occur and anything but kReplaced is a failure.
  if (PrepareBuffer(text, text.m_length, &old) != Prepared::kReplaced) return nullptr;
  memcpy(text.m_data, old.m_data, text.m_length * sizeof(UnitOf<S>));
  text.m_data[text.m_length] = 0;
  ReleaseOldData(old);
  return text.m_data;
}

template <class S>
void SetVoid(S& text, bool isVoid) {
  if (isVoid) {
    // Emptying comes first because it would clear the void flag again.
    MakeEmpty(text);
    text.m_flags |= KEL_STRING_VOID;
  } else {
    text.m_flags &= ~KEL_STRING_VOID;
  }
}

template <class S>
void Adopt(S& text, UnitOf<S>* block, uint32 length) {
  if (!block) {
    SetVoid(text, true);
    return;
  }
  // Adopting the text's own data must not free it first.
  if (block != text.m_data) ReleaseData(text);
  text.m_data = block;
  text.m_length = length == kMeasure ? MeasureUnits(block) : length;
  // The block needs a terminator at its length, and must suit KEL_Free, which later releases it.
  text.m_flags = (text.m_flags & kClassFlagsMask) | KEL_STRING_OWNED | KEL_STRING_TERMINATED;
}

const qvWStringContainer& EmptyWideText() {
  // Built on the first call and shared by later callers.
  static const WString empty;
  return empty.Text();
}

// The template bodies live in this source file, so other files can link only to what is
// instantiated here; a new template needs a line in this list.
#define KEL_INSTANTIATE_STORAGE(S)                                                   \
  template uint32 MeasureUnits(const UnitOf<S>*);                                   \
  template void InitEmpty(S&, uint32);                                              \
  template void InitDependent(S&, const UnitOf<S>*, uint32, bool);                  \
  template void ReleaseOldData(const OldData<S>&);                                  \
  template void ReleaseData(S&);                                                    \
  template void MakeEmpty(S&);                                                      \
  template int32 Capacity(const S&);                                                \
  template Prepared PrepareBuffer(S&, uint64, OldData<S>*);                         \
  template void TerminateAt(S&, uint32);                                            \
  template bool LiesInBuffer(const S&, const UnitOf<S>*, uint32);                   \
  template bool SetCapacity(S&, uint32);                                            \
  template bool SetLength(S&, uint32);                                              \
  template UnitOf<S>* MakeWritable(S&);                                             \
  template void SetVoid(S&, bool);                                                  \
  template void Adopt(S&, UnitOf<S>*, uint32);

KEL_INSTANTIATE_STORAGE(qvStringContainer)
KEL_INSTANTIATE_STORAGE(qvWStringContainer)
#undef KEL_INSTANTIATE_STORAGE

}  // namespace kelcore
