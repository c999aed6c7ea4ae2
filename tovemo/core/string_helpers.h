// Conversions between the framework's UTF-8 string containers and the
// user interface's wide strings, and small text helpers.
#pragma once

#include <windows.h>

#include <string>

#include "kelcore.h"
#include "winkit/bstr.h"

namespace repos {
struct ICategory;
}

namespace tovemo {

// Empties `out`, converts, assigns; false (out left empty) when the
// conversion fails.
bool KelStringToCString(std::wstring& out, const qvStringContainer& text);
// The same as a new string; a failure is thrown as KEL::ComError.
std::wstring KelStringToNewCString(const qvStringContainer& text);
// Makes `out` (a container the caller frees) hold the text as UTF-8; a
// failing allocation is thrown as KEL::ComError with its code.
void CStringToKelString(qvStringContainer& out, const std::wstring& text);
// A BSTR copy of `text`; a failed allocation is thrown as KEL::ComError
// E_OUTOFMEMORY.
winkit::Bstr NewBstr(const std::wstring& text, winkit::Bstr::Kind kind = winkit::Bstr::kPlain);
// String `id` of the resource instance (empty when missing) as UTF-8.
void LoadKelString(qvStringContainer& out, UINT id);

// "a"-"z", "A"-"Z" and "0"-"9" only.
bool IsAsciiLetterOrDigit(wchar_t c);

// A category's password into `out`, made empty and null-flagged first; a
// failure code is thrown.
void ReadCategoryPassword(repos::ICategory* category, qvStringContainer& out);

}  // namespace tovemo
