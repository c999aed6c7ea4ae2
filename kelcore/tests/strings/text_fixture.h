// Containers that tests initialise and free through the exports.
#pragma once

#include <string>

#include "kelcore.h"

// Owns one container: the constructor copies the text and the destructor frees it. Null text gives
// an empty, terminated one.
struct Text8 {
  qvStringContainer m_c;
  explicit Text8(const char* text = nullptr) { KEL_StringAlloc(&m_c, text, KEL_STRING_MEASURE, 0); }
  // For texts with embedded zeros, which measuring would cut short.
  Text8(const char* text, uint32 length) { KEL_StringAlloc(&m_c, text, length, 0); }
  ~Text8() { KEL_StringFree(&m_c); }
  // A memberwise copy would free the same buffer twice without having taken a reference.
  Text8(const Text8&) = delete;
  Text8& operator=(const Text8&) = delete;
  std::string Str() const { return std::string(m_c.m_data, m_c.m_length); }
};

struct Text16 {
  qvWStringContainer m_c;
  explicit Text16(const char16* text = nullptr) {
    KEL_WStringAlloc(&m_c, text, KEL_STRING_MEASURE, 0);
  }
  Text16(const char16* text, uint32 length) { KEL_WStringAlloc(&m_c, text, length, 0); }
  ~Text16() { KEL_WStringFree(&m_c); }
  Text16(const Text16&) = delete;
  Text16& operator=(const Text16&) = delete;
  std::wstring Str() const { return std::wstring(m_c.m_data, m_c.m_length); }
};

// The reference count in the header of a shared text buffer.
template <class S>
int32 ShareCount(const S& text) {
  // The count sits 8 bytes before the units. Call this just for texts marked shared; others have
  // no such header.
  return reinterpret_cast<const int32*>(text.m_data)[-2];
}
