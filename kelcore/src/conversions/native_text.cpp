// Texts in the Windows ANSI code page ("native"), converted with the
// system's code-page functions.
#include <windows.h>

#include "kel/results.h"
#include "strings/string_ops.h"
#include "conversions/utf_conversions.h"

namespace kelcore {
namespace {

// Puts the Win32 error into the low 16 bits of a failure result: error 87 (0x57) becomes
// 0x80070057. It must run right after the failed call, before another call can change the last
// error.
qvresult ResultFromLastError() {
  const DWORD error = GetLastError();
  return error ? KEL_RESULT(0x80070000u | (error & 0xFFFF)) : KEL_E_FAIL;
}

// The destination sized to exactly `length` units, or false.
template <class S>
bool SizeTo(S& destination, uint32 length) {
  // Whether the resize worked is read back from the length.
  SetLength(destination, length);
  return destination.m_length == length;
}

}  // namespace

qvresult NativeToUtf16(const char* data, uint32 length, qvWStringContainer& destination) {
  // The system takes an int length and reads -1 as "up to the zero", so larger values must not
  // reach the cast.
  if (length > 0x7FFFFFFFu) return KEL_E_OUTOFMEMORY;
  int count = 0;
  if (length) {
    // The first call only counts the units needed; the second fills a destination of exactly that
    // size. Empty text skips both, because the system treats a zero length as an error.
    count = MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(length), nullptr, 0);
    if (count <= 0) return ResultFromLastError();
  }
  if (!SizeTo(destination, static_cast<uint32>(count))) return KEL_E_OUTOFMEMORY;
  if (count == 0) return KEL_OK;
  const int written = MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(length),
                                          destination.m_data, count);
  if (written != count) {
    // The error is fetched before MakeEmpty, which might overwrite it.
    const qvresult result = ResultFromLastError();
    MakeEmpty(destination);
    return result;
  }
  return KEL_OK;
}

qvresult Utf16ToNative(const char16* data, uint32 length, qvStringContainer& destination) {
  static const char kDefaultChar[] = "_";
  if (length > 0x7FFFFFFFu) return KEL_E_OUTOFMEMORY;
  int count = 0;
  if (length) {
    // Both calls pass the same replacement character so that their counts agree. The null last
    // argument means that nobody learns whether it was used.
    count = WideCharToMultiByte(CP_ACP, 0, data, static_cast<int>(length), nullptr, 0,
                                kDefaultChar, nullptr);
    if (count <= 0) return ResultFromLastError();
  }
  if (!SizeTo(destination, static_cast<uint32>(count))) return KEL_E_OUTOFMEMORY;
  if (count == 0) return KEL_OK;
  const int written = WideCharToMultiByte(CP_ACP, 0, data, static_cast<int>(length),
                                          destination.m_data, count, kDefaultChar, nullptr);
  if (written != count) {
    const qvresult result = ResultFromLastError();
    MakeEmpty(destination);
    return result;
  }
  return KEL_OK;
}

// The length -1 converts up to and including the zero, so the result counts it. A size of 0 asks
// for the units needed, and a result of 0 means failure.
int32 NativeToUtf16Buffer(const char* text, char16* buffer, int32 size) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, size);
}

}  // namespace kelcore
