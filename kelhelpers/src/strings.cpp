/*
 * Wraps the core library's string calls so that failures are thrown, and converts, formats and
 * cuts text. The conversions and Substring set up `out` themselves, while FormatString writes into
 * a container the caller has already set up.
 */
#include "kelhelpers/strings.h"

#include <stdarg.h>

namespace KEL {

void FreeString(qvStringContainer& container) { KEL_StringFree(&container); }

void FreeWideString(qvWStringContainer& container) { KEL_WStringFree(&container); }

LocalString::LocalString() { KEL_StringAlloc(&m_container, nullptr, 0, 0); }

LocalString::LocalString(const char* text) {
  KEL_StringAlloc(&m_container, nullptr, 0, 0);
  // A null text is accepted and leaves the string empty.
  if (text) CheckResult(KEL_StringSetData(&m_container, text, KEL_STRING_MEASURE));
}

LocalWideString::LocalWideString() { KEL_WStringAlloc(&m_container, nullptr, 0, 0); }

LocalWideString::LocalWideString(const char16* text) {
  KEL_WStringAlloc(&m_container, nullptr, 0, 0);
  if (text) CheckResult(KEL_WStringSetData(&m_container, text, KEL_STRING_MEASURE));
}

void FormatString(qvStringContainer& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32 produced = KEL_vssprintf(&out, format, args);
  va_end(args);
  if (produced < 0) ThrowComError(KEL_E_OUTOFMEMORY);
}

void Utf8ToWide(qvWStringContainer& out, const qvStringContainer& source) {
  CheckResult(KEL_WStringAlloc(&out, nullptr, 0, 0));
  KEL_WStringSetNull(&out, 1);
  qvresult rv = KEL_UTF8ToUTF16(&source, &out);
  if (KEL_FAILED(rv)) {
    KEL_WStringFree(&out);
    ThrowComError(rv);
  }
}

void WideToUtf8(qvStringContainer& out, const qvWStringContainer& source) {
  CheckResult(KEL_StringAlloc(&out, nullptr, 0, 0));
  KEL_StringSetNull(&out, 1);
  qvresult rv = KEL_UTF16ToUTF8(&source, &out);
  if (KEL_FAILED(rv)) {
    KEL_StringFree(&out);
    ThrowComError(rv);
  }
}

void Substring(qvStringContainer& out, const qvStringContainer& source, uint32 start, uint32 length) {
  uint32 total = KEL_StringGetLength(&source);
  // A start equal to the length passes: 5 of 5 bytes leaves a rest of 0 and gives an empty piece.
  if (start > total) ThrowInvalidArg();
  // The whole string is copied from container to container. A length beyond the end, such as 9 for
  // 5 bytes, takes the path below and is cut to 5.
  if ((start == 0 && length == KEL_STRING_MEASURE) || (start == 0 && length == total)) {
    CheckResult(KEL_StringAlloc(&out, nullptr, 0, 0));
    qvresult rv = KEL_StringCopy(&out, &source);
    if (KEL_FAILED(rv)) {
      KEL_StringFree(&out);
      ThrowComError(rv);
    }
    return;
  }
  uint32 rest = total - start;
  // Comparing with the rest avoids start + length, which could wrap. For 10 bytes, start 7 and
  // length 5, the rest is 3 and so is the count.
  uint32 count = length < rest ? length : rest;
  // The piece may end in the middle of the source, where no terminator follows, hence the flag.
  CheckResult(KEL_StringAlloc(&out, KEL_StringGetBuffer(&source) + start, count,
                              KEL_STRING_INIT_UNTERMINATED));
}

}  // namespace KEL
