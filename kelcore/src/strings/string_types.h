// C++ owners of the framework's text containers, used inside kelcore:
// String/WString (a container that is released on destruction) and the
// inline strings qvInlineString/qvInlineWString, whose 63-unit buffer keeps
// short temporaries off the heap. Each converts to its container, so the
// operations of string_ops.h and the exports apply to it directly.
#pragma once

#include <stddef.h>
#include <stdarg.h>

#include "strings/string_ops.h"

namespace kelcore {

// Operations shared by the owners; Derived holds the container as m_text.
template <class C, class Derived>
class StringMethods {
 public:
  typedef ContainerOf<C> Container;

  Container& Text() { return static_cast<Derived*>(this)->m_text; }
  const Container& Text() const { return static_cast<const Derived*>(this)->m_text; }
  operator Container&() { return Text(); }
  operator const Container&() const { return Text(); }
  Container* Ptr() { return &Text(); }
  const Container* Ptr() const { return &Text(); }

  const C* Data() const { return Text().m_data; }
  uint32 Length() const { return Text().m_length; }
  bool IsEmpty() const { return Text().m_length == 0; }
  bool IsVoid() const { return kelcore::IsVoid(Text()); }

  bool Assign(const C* data, uint32 length = kMeasure) { return kelcore::Assign(Text(), data, length); }
  bool Assign(const Container& source) { return kelcore::Assign(Text(), source); }
  bool Append(const C* data, uint32 length = kMeasure) { return kelcore::Append(Text(), data, length); }
  bool Append(const Container& source) { return kelcore::Append(Text(), source); }
  bool Append(C unit) { return kelcore::Append(Text(), &unit, 1); }
  bool Insert(uint32 offset, const C* data, uint32 length = kMeasure) {
    return kelcore::Insert(Text(), offset, data, length);
  }
  void Cut(uint32 offset, uint32 count) { kelcore::Cut(Text(), offset, count); }
  bool Replace(uint32 offset, uint32 count, const C* data, uint32 length = kMeasure) {
    return kelcore::ReplaceRange(Text(), offset, count, data, length);
  }
  void Truncate(uint32 length) { kelcore::Truncate(Text(), length); }
  bool SetCapacity(uint32 capacity) { return kelcore::SetCapacity(Text(), capacity); }
  bool SetLength(uint32 length) { return kelcore::SetLength(Text(), length); }
  C* MakeWritable() { return kelcore::MakeWritable(Text()); }
  void SetVoid(bool isVoid) { kelcore::SetVoid(Text(), isVoid); }
  bool Equals(const Container& other) const { return kelcore::Equals(Text(), other); }
  bool EqualsAscii(const char* ascii) const { return kelcore::EqualsAscii(Text(), ascii); }
};

// An owned text; copies share a shared buffer.
template <class C>
class BasicString : public StringMethods<C, BasicString<C>> {
 public:
  BasicString() { InitEmpty(m_text); }
  explicit BasicString(const C* data, uint32 length = kMeasure) {
    InitEmpty(m_text);
    kelcore::Assign(m_text, data, length);
  }
  BasicString(const BasicString& other) {
    InitEmpty(m_text);
    kelcore::Assign(m_text, other.m_text);
  }
  BasicString& operator=(const BasicString& other) {
    kelcore::Assign(m_text, other.m_text);
    return *this;
  }
  ~BasicString() { ReleaseData(m_text); }

  ContainerOf<C> m_text;
};

// The container words, then the inline capacity and buffer pointer that the
// buffer preparation reads from any text with the inline class flag.
template <class C>
struct InlineHeader {
  ContainerOf<C> m_text;
  uint32 m_inlineCapacity;
  C* m_inlineBuffer;
};

template <class C>
class InlineString : public StringMethods<C, InlineString<C>> {
 public:
  InlineString() { Reset(); }
  explicit InlineString(const C* data, uint32 length = kMeasure) {
    Reset();
    kelcore::Assign(m_text, data, length);
  }
  InlineString(const InlineString&) = delete;
  InlineString& operator=(const InlineString&) = delete;
  ~InlineString() { ReleaseData(m_text); }

  ContainerOf<C> m_text;
  uint32 m_inlineCapacity;
  C* m_inlineBuffer;
  C m_inlineStorage[kInlineCapacity + 1];

 private:
  void Reset() {
    m_text.m_data = m_inlineStorage;
    m_text.m_length = 0;
    m_text.m_flags = KEL_STRING_CLASS_INLINE | KEL_STRING_INLINE | KEL_STRING_TERMINATED;
    m_inlineCapacity = kInlineCapacity;
    m_inlineBuffer = m_inlineStorage;
    m_inlineStorage[0] = 0;
  }
};

// A short formatted text (at most 15 characters, KEL_vsnprintf) viewed as a
// dependent 8-bit text.
class SmallFormattedText {
 public:
  SmallFormattedText(const char* format, ...);
  SmallFormattedText(const SmallFormattedText&) = delete;
  SmallFormattedText& operator=(const SmallFormattedText&) = delete;

  const qvStringContainer& Text() const { return m_text; }
  operator const qvStringContainer&() const { return m_text; }

 private:
  char m_buffer[16];
  qvStringContainer m_text;
};

typedef BasicString<char> String;
typedef BasicString<char16> WString;

}  // namespace kelcore

typedef kelcore::InlineString<char> qvInlineString;
typedef kelcore::InlineString<char16> qvInlineWString;

static_assert(offsetof(qvInlineString, m_text) == 0, "the container comes first");
static_assert(offsetof(qvInlineString, m_inlineCapacity) == KEL_LAYOUT(12, 16), "inline string layout");
static_assert(offsetof(qvInlineString, m_inlineBuffer) == KEL_LAYOUT(16, 24), "inline string layout");
static_assert(offsetof(qvInlineString, m_inlineStorage) == KEL_LAYOUT(20, 32), "inline string layout");
static_assert(sizeof(qvInlineString) == KEL_LAYOUT(84, 96), "inline string layout");
static_assert(sizeof(qvInlineWString) == KEL_LAYOUT(148, 160), "inline string layout");
static_assert(sizeof(kelcore::String) == sizeof(qvStringContainer), "an owned text is its container");
