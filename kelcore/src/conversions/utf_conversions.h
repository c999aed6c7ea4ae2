// Conversions between 8-bit and 16-bit texts inside kelcore. The append
// forms add the converted source to the destination; on a bad UTF-8
// sequence they add nothing (see the .cpp for the exact rules) and they
// return false only when the destination cannot grow (it is then unchanged).
#pragma once

#include "kel/strings.h"

namespace kelcore {

bool AppendWidened(qvWStringContainer& destination, const char* data, uint32 length);
bool AppendNarrowed(qvStringContainer& destination, const char16* data, uint32 length);
bool AppendUtf8AsUtf16(qvWStringContainer& destination, const char* data, uint32 length);
bool AppendUtf16AsUtf8(qvStringContainer& destination, const char16* data, uint32 length);

// UTF-16 units that AppendUtf8AsUtf16 would add, and the units it writes
// into `out` (room for `count`); they differ when the sequence is bad.
uint32 CountUtf8AsUtf16(const char* data, uint32 length);
uint32 DecodeUtf8ToUtf16(const char* data, uint32 length, char16* out, uint32 count);

// Native (ANSI code page) texts; results are 0 or a failure code.
qvresult NativeToUtf16(const char* data, uint32 length, qvWStringContainer& destination);
qvresult Utf16ToNative(const char16* data, uint32 length, qvStringContainer& destination);
// A zero-terminated native text into a caller's buffer of `size` units; the
// system function's count.
int32 NativeToUtf16Buffer(const char* text, char16* buffer, int32 size);

// Strict UTF-8 check: shortest forms only, no surrogates, no U+nFFFE/nFFFF.
bool IsValidUtf8(const char* data, uint32 length);

}  // namespace kelcore
