#include "html/text.h"

#include <stdlib.h>

#include <new>
#include <wchar.h>

namespace html {

std::wstring ToLower(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsIgnoreCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (!b[i] || AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return b[i] == 0;
}

bool StartsWithIgnoreCase(const std::wstring& text, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size() || AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

std::wstring Trim(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::wstring CollapseSpaces(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  bool space = false;
  for (wchar_t c : text) {
    if (IsSpace(c)) {
      space = true;
      continue;
    }
    if (space) out += L' ';
    space = false;
    out += c;
  }
  if (space) out += L' ';
  return out;
}

std::vector<std::wstring> SplitSpaces(const std::wstring& text) {
  std::vector<std::wstring> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool ContainsWord(const std::wstring& list, const std::wstring& word) {
  for (const std::wstring& w : SplitSpaces(list)) {
    if (w == word) return true;
  }
  return false;
}

double ParseNumber(const std::wstring& text, size_t* used) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (!digits) {
    *used = 0;
    return 0;
  }
  *used = i;
  return wcstod(text.substr(0, i).c_str(), nullptr);
}

std::wstring Utf8ToText(const char* data, size_t size) {
  if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
      static_cast<unsigned char>(data[2]) == 0xBF) {
    data += 3;
    size -= 3;
  }
  if (!size) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(size), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(size), &out[0], length);
  return out;
}

void SetString(VARIANT* result, const std::wstring& text) {
  if (!result) return;
  BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!value) throw std::bad_alloc();
  result->vt = VT_BSTR;
  result->bstrVal = value;
}

void SetBool(VARIANT* result, bool value) {
  if (!result) return;
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetInt(VARIANT* result, long value) {
  if (!result) return;
  result->vt = VT_I4;
  result->lVal = value;
}

void SetNumber(VARIANT* result, double value) {
  if (!result) return;
  result->vt = VT_R8;
  result->dblVal = value;
}

void SetObject(VARIANT* result, IDispatch* object) {
  if (!result) return;
  if (!object) {
    result->vt = VT_NULL;
    return;
  }
  object->AddRef();
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

void SetNull(VARIANT* result) {
  if (result) result->vt = VT_NULL;
}

std::wstring VariantText(const VARIANT* value) {
  if (!value) return L"undefined";
  if (value->vt == (VT_BYREF | VT_VARIANT)) return VariantText(value->pvarVal);
  switch (value->vt) {
    case VT_EMPTY:
      return L"undefined";
    case VT_NULL:
      return L"null";
    case VT_BSTR:
      return value->bstrVal ? std::wstring(value->bstrVal, SysStringLen(value->bstrVal)) : std::wstring();
    case VT_BOOL:
      return value->boolVal ? L"true" : L"false";
    case VT_R8:
    case VT_R4: {
      double number = value->vt == VT_R8 ? value->dblVal : value->fltVal;
      if (number == static_cast<double>(static_cast<long long>(number)) && number > -1e15 && number < 1e15) {
        return std::to_wstring(static_cast<long long>(number));
      }
      wchar_t buffer[64];
      swprintf(buffer, 64, L"%.15g", number);
      return buffer;
    }
    default: {
      VARIANT text;
      VariantInit(&text);
      std::wstring out;
      if (SUCCEEDED(VariantChangeTypeEx(&text, const_cast<VARIANT*>(value), 0x409, 0, VT_BSTR)) && text.bstrVal) {
        out.assign(text.bstrVal, SysStringLen(text.bstrVal));
      }
      VariantClear(&text);
      return out;
    }
  }
}

}  // namespace html
