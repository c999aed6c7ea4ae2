// Local core-library string containers and the conversions between the
// 8-bit (UTF-8) and 16-bit families. Failed core calls are thrown.
#pragma once

#include "kelhelpers/errors.h"

namespace KEL {

void FreeString(qvStringContainer& container);
void FreeWideString(qvWStringContainer& container);

// An empty container freed when the holder goes away.
class LocalString {
 public:
  LocalString();
  explicit LocalString(const char* text);  // copies `text`
  ~LocalString() { FreeString(m_container); }
  LocalString(const LocalString&) = delete;
  LocalString& operator=(const LocalString&) = delete;

  qvStringContainer* Ptr() { return &m_container; }
  qvStringContainer& Get() { return m_container; }
  const qvStringContainer& Get() const { return m_container; }
  const char* Data() const { return m_container.m_data; }
  uint32 Length() const { return m_container.m_length; }

 private:
  qvStringContainer m_container;
};

class LocalWideString {
 public:
  LocalWideString();
  explicit LocalWideString(const char16* text);
  ~LocalWideString() { FreeWideString(m_container); }
  LocalWideString(const LocalWideString&) = delete;
  LocalWideString& operator=(const LocalWideString&) = delete;

  qvWStringContainer* Ptr() { return &m_container; }
  qvWStringContainer& Get() { return m_container; }
  const qvWStringContainer& Get() const { return m_container; }
  const char16* Data() const { return m_container.m_data; }
  uint32 Length() const { return m_container.m_length; }

 private:
  qvWStringContainer m_container;
};

// KEL_vssprintf into `out`; a failure to format throws 0x8007000E.
void FormatString(qvStringContainer& out, const char* format, ...);

// Make `out` a new container (the caller frees it) holding the converted
// text; it starts void, so a source that converts to nothing gives a void
// string. A failed conversion frees `out` again and throws its code.
void Utf8ToWide(qvWStringContainer& out, const qvStringContainer& source);
void WideToUtf8(qvStringContainer& out, const qvWStringContainer& source);

// Makes `out` a new container with `length` bytes of `source` from `start`
// (cut at the end; KEL_STRING_MEASURE reaches it). A start past the end
// throws 0x80070057.
void Substring(qvStringContainer& out, const qvStringContainer& source, uint32 start, uint32 length);

}  // namespace KEL
