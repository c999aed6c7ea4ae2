// Small text helpers of the page document: ASCII case folding, white space,
// number parsing and the VARIANT results of script members.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

namespace html {

inline bool IsSpace(wchar_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline wchar_t AsciiLower(wchar_t c) { return c >= 'A' && c <= 'Z' ? static_cast<wchar_t>(c + 32) : c; }

std::wstring ToLower(const std::wstring& text);
bool EqualsIgnoreCase(const std::wstring& a, const wchar_t* b);
bool StartsWithIgnoreCase(const std::wstring& text, const wchar_t* prefix);
std::wstring Trim(const std::wstring& text);
// Runs of white space turned into one space (for text in normal flow).
std::wstring CollapseSpaces(const std::wstring& text);
// The white-space separated words of `text` (class lists).
std::vector<std::wstring> SplitSpaces(const std::wstring& text);
bool ContainsWord(const std::wstring& list, const std::wstring& word);

// Decimal number at the front of `text` (sign, digits, fraction); `used`
// gets the characters read, 0 when there is no number.
double ParseNumber(const std::wstring& text, size_t* used);

// UTF-8 to UTF-16, malformed bytes becoming U+FFFD; a leading BOM is dropped.
std::wstring Utf8ToText(const char* data, size_t size);

// Results of script members. Each clears nothing: `result` may be null
// (the caller wants no value) and is then left alone.
void SetString(VARIANT* result, const std::wstring& text);
void SetBool(VARIANT* result, bool value);
void SetInt(VARIANT* result, long value);
void SetNumber(VARIANT* result, double value);
// The object AddRef'd, or VT_NULL for null.
void SetObject(VARIANT* result, IDispatch* object);
void SetNull(VARIANT* result);

// A VARIANT as script text (numbers as script prints them, null as "null",
// empty as "undefined").
std::wstring VariantText(const VARIANT* value);

}  // namespace html
