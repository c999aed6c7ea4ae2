/*
 * Decodes the character references in HTML text, both numeric ones and a short table of named
 * ones. DecodeEntities walks the text and at each '&' asks DecodeOne to append the decoded
 * characters and report how many source characters they took. A reference that is not recognised
 * is copied unchanged.
 */
#include "html/html_parser.h"

#include <wchar.h>

namespace html {

namespace {

struct Entity {
  const wchar_t* name;
  wchar_t value;
};

const Entity kEntities[] = {
    {L"amp", L'&'},      {L"lt", L'<'},        {L"gt", L'>'},       {L"quot", L'"'},    {L"apos", L'\''},
    {L"nbsp", 0xA0},     {L"copy", 0xA9},      {L"reg", 0xAE},      {L"hellip", 0x2026}, {L"mdash", 0x2014},
    {L"ndash", 0x2013},  {L"laquo", 0xAB},     {L"raquo", 0xBB},    {L"middot", 0xB7},  {L"bull", 0x2022},
    {L"times", 0xD7},
};

// Appends UTF-16. Zero, surrogates and values past 0x10FFFF become U+FFFD; 0x1F600 becomes the
// pair 0xD83D 0xDE00.
void AppendCodePoint(std::wstring& out, unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    out += static_cast<wchar_t>(0xFFFD);
  } else if (code > 0xFFFF) {
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<wchar_t>(code);
  }
}

// The reference at text[i] ('&'); `length` gets its size, 0 when it is none.
bool DecodeOne(const std::wstring& text, size_t i, std::wstring& out, size_t* length) {
  size_t end = text.find(L';', i + 1);
  // At most 11 characters may stand between '&' and ';', so a stray ampersand does not pair with a
  // distant semicolon.
  if (end == std::wstring::npos || end - i > 12) return false;
  std::wstring body = text.substr(i + 1, end - i - 1);
  if (body.empty()) return false;
  if (body[0] == '#') {
    bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    std::wstring digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    unsigned long code = 0;
    for (wchar_t c : digits) {
      int d = c >= '0' && c <= '9' ? c - '0'
              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
      if (d < 0) return false;
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
      // Holding the value just past the range keeps a long digit run from overflowing;
      // AppendCodePoint then writes U+FFFD.
      if (code > 0x10FFFF) code = 0x110000;
    }
    AppendCodePoint(out, code);
    *length = end - i + 1;
    return true;
  }
  for (const Entity& entity : kEntities) {
    if (body == entity.name) {
      out += entity.value;
      *length = end - i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::wstring DecodeEntities(const std::wstring& text) {
  if (text.find(L'&') == std::wstring::npos) return text;
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    if (text[i] == '&' && DecodeOne(text, i, out, &length)) {
      i += length;
    } else {
      // A failed '&' advances by one character only, so "&&lt;" still decodes to "&<".
      out += text[i++];
    }
  }
  return out;
}

}  // namespace html
