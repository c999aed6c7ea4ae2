// Container conversions between ASCII, UTF-8, UTF-16 and the native code
// page.
#include "kel/conversions.h"
#include "kel/results.h"
#include "strings/string_types.h"
#include "conversions/utf_conversions.h"

using namespace kelcore;

namespace {
// Converts into an inline temporary and assigns it, so a conversion that
// runs out of memory reports it and leaves the destination as it was.
template <class Temporary, class Destination, class Append>
qvresult ConvertAside(Destination& destination, Append append) {
  Temporary converted;
  if (!append(converted.Text())) return KEL_E_OUTOFMEMORY;
  if (!Assign(destination, converted.Text())) return KEL_E_OUTOFMEMORY;
  return KEL_OK;
}
}  // namespace

// Both pointers must be non-null, here and in the conversions below, as they are dereferenced
// unchecked. The lambda may capture by reference because it runs before ConvertAside returns.
KEL_API(qvresult) KEL_ASCIIToUTF16(const qvStringContainer* source,
                                   qvWStringContainer* destination) {
  return ConvertAside<qvInlineWString>(*destination, [&](qvWStringContainer& out) {
    return AppendWidened(out, source->m_data, source->m_length);
  });
}

KEL_API(qvresult) KEL_UTF16ToASCII(const qvWStringContainer* source,
                                   qvStringContainer* destination) {
  return ConvertAside<qvInlineString>(*destination, [&](qvStringContainer& out) {
    return AppendNarrowed(out, source->m_data, source->m_length);
  });
}

KEL_API(qvresult) KEL_UTF8ToUTF16(const qvStringContainer* source,
                                  qvWStringContainer* destination) {
  return ConvertAside<qvInlineWString>(*destination, [&](qvWStringContainer& out) {
    return AppendUtf8AsUtf16(out, source->m_data, source->m_length);
  });
}

KEL_API(qvresult) KEL_UTF16ToUTF8(const qvWStringContainer* source,
                                  qvStringContainer* destination) {
  return ConvertAside<qvInlineString>(*destination, [&](qvStringContainer& out) {
    return AppendUtf16AsUtf8(out, source->m_data, source->m_length);
  });
}

// Writes straight into the destination, unlike the conversions through ConvertAside: if the
// system's second call fails, the old text is gone and the destination is empty.
KEL_API(qvresult) KEL_NativeToUTF16(const qvStringContainer* source,
                                    qvWStringContainer* destination) {
  return NativeToUtf16(source->m_data, source->m_length, *destination);
}

// Also writes in place. Characters the code page lacks become "_", so the result may not convert
// back to the same text.
KEL_API(qvresult) KEL_UTF16ToNative(const qvWStringContainer* source,
                                    qvStringContainer* destination) {
  return Utf16ToNative(source->m_data, source->m_length, *destination);
}

// Goes through UTF-16, since the system's code-page functions convert only to and from that.
KEL_API(qvresult) KEL_NativeToUTF8(const qvStringContainer* source,
                                   qvStringContainer* destination) {
  qvInlineWString wide;
  const qvresult result = NativeToUtf16(source->m_data, source->m_length, wide.Text());
  if (KEL_FAILED(result)) return result;
  // Built aside so that a failure leaves the destination untouched; a long
  // result is shared, not copied.
  qvInlineString utf8;
  if (!AppendUtf16AsUtf8(utf8.Text(), wide.Data(), wide.Length())) return KEL_E_OUTOFMEMORY;
  if (!Assign(*destination, utf8.Text())) return KEL_E_OUTOFMEMORY;
  return KEL_OK;
}

// Takes the same way through UTF-16 in reverse. A failure in the first step leaves the destination
// untouched, but the last step writes into it directly.
KEL_API(qvresult) KEL_UTF8ToNative(const qvStringContainer* source,
                                   qvStringContainer* destination) {
  qvInlineWString wide;
  if (!AppendUtf8AsUtf16(wide.Text(), source->m_data, source->m_length))
    return KEL_E_OUTOFMEMORY;
  return Utf16ToNative(wide.Data(), wide.Length(), *destination);
}

// A fixed answer that does not consult the code page in force; native text is to be converted, not
// taken for UTF-8.
KEL_API(int32) KEL_IsNativeUTF8(void) { return 0; }
