// Formatted printing of 16-bit (UTF-16) text, and formatting into string
// containers.
//
// Wide formats: "%" [n "$"] [flags "-+ 0"] [width | "*"] ["." precision | ".*"]
// [size "h" | "l" | "ll" | "L"] and one of d i u o x X p c s S e E f g G n %.
// "%s" takes UTF-8 text, "%S" UTF-16 text; a null text prints "(null)".
// Either every conversion of a format has an argument number or none has;
// a bad or mixed use of numbers fails the whole call.
#pragma once

#include <stdarg.h>

#include "kel/base.h"
#include "kel/strings.h"

// Writes at most `size` units, always terminated when size > 0. Returns the
// units written without the terminator; 0 for a size of 0 or below.
KEL_API(uint32) KEL_swnprintf(char16* buffer, uint32 size, const char16* format, ...);
KEL_API(uint32) KEL_vswnprintf(char16* buffer, uint32 size, const char16* format, va_list args);

// A new terminated text from the C heap, or null on failure. Freed with
// KEL_swmprintf_free.
KEL_API(char16*) KEL_swmprintf(const char16* format, ...);
KEL_API(char16*) KEL_vswmprintf(const char16* format, va_list args);
KEL_API(void) KEL_swmprintf_free(char16* text);

// Appends to a text from KEL_swmprintf (or null); the block may move. On
// failure the text is freed and null returned.
KEL_API(char16*) KEL_swprintf_append(char16* text, const char16* format, ...);
KEL_API(char16*) KEL_vswprintf_append(char16* text, const char16* format, va_list args);

// Formats into a 16-bit container: its old text is released and the output
// becomes its text. 0 on success, negative on failure.
KEL_API(int32) KEL_swsprintf(qvWStringContainer* out, const char16* format, ...);
KEL_API(int32) KEL_vswsprintf(qvWStringContainer* out, const char16* format, va_list args);

// Formats into an 8-bit container with the narrow printf (KEL_smprintf's
// conversions). Returns the bytes produced with the terminator (text length
// plus 1), or -1 on failure.
KEL_API(int32) KEL_ssprintf(qvStringContainer* out, const char* format, ...);
KEL_API(int32) KEL_vssprintf(qvStringContainer* out, const char* format, va_list args);
