// Text helpers of the file code: the local file keeps its paths as
// std::wstring and meets the string containers only at its interface.
// Conversions go through the framework's own exports.
#pragma once

#include <string>

#include "kel/results.h"
#include "kel/strings.h"

namespace kelcore {

// A container over the caller's units, for handing them to an interface; it
// must not outlive them.
class WideTextView {
 public:
  WideTextView(const wchar_t* data, size_t length) {
    KEL_WStringAlloc(&m_text, data, static_cast<uint32>(length),
                     KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  }
  explicit WideTextView(const std::wstring& text) : WideTextView(text.data(), text.size()) {}
  ~WideTextView() { KEL_WStringFree(&m_text); }
  WideTextView(const WideTextView&) = delete;
  WideTextView& operator=(const WideTextView&) = delete;
  const qvWStringContainer* Get() const { return &m_text; }

 private:
  qvWStringContainer m_text;
};

class NarrowTextView {
 public:
  NarrowTextView(const char* data, size_t length) {
    KEL_StringAlloc(&m_text, data, static_cast<uint32>(length),
                    KEL_STRING_INIT_REFER | KEL_STRING_INIT_UNTERMINATED);
  }
  ~NarrowTextView() { KEL_StringFree(&m_text); }
  NarrowTextView(const NarrowTextView&) = delete;
  NarrowTextView& operator=(const NarrowTextView&) = delete;
  const qvStringContainer* Get() const { return &m_text; }

 private:
  qvStringContainer m_text;
};

// Owned containers for out-parameters.
class OwnedWideText {
 public:
  OwnedWideText() { KEL_WStringAlloc(&m_text, nullptr, 0, 0); }
  ~OwnedWideText() { KEL_WStringFree(&m_text); }
  OwnedWideText(const OwnedWideText&) = delete;
  OwnedWideText& operator=(const OwnedWideText&) = delete;
  qvWStringContainer* Get() { return &m_text; }

 private:
  qvWStringContainer m_text;
};

class OwnedNarrowText {
 public:
  OwnedNarrowText() { KEL_StringAlloc(&m_text, nullptr, 0, 0); }
  ~OwnedNarrowText() { KEL_StringFree(&m_text); }
  OwnedNarrowText(const OwnedNarrowText&) = delete;
  OwnedNarrowText& operator=(const OwnedNarrowText&) = delete;
  qvStringContainer* Get() { return &m_text; }

 private:
  qvStringContainer m_text;
};

// The container's text; empty for null.
std::wstring WideText(const qvWStringContainer* text);
qvresult SetWideText(qvWStringContainer* out, const std::wstring& text);
qvresult SetNarrowText(qvStringContainer* out, const std::string& bytes);

// ANSI code page ("native") and UTF-8 forms.
qvresult NativeToWide(const qvStringContainer* text, std::wstring& out);
qvresult NativeToWide(const char* text, size_t length, std::wstring& out);
qvresult WideToNative(const std::wstring& text, std::string& out);
qvresult Utf8ToWide(const char* text, size_t length, std::wstring& out);
qvresult WideToUtf8(const std::wstring& text, std::string& out);
bool IsUtf8(const char* text, size_t length);

// Case-insensitive comparisons with the system's case table.
bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b);
bool EndsWithIgnoreCase(const std::wstring& text, const wchar_t* suffix);

}  // namespace kelcore
