/*
 * Converts text between the framework's UTF-8 containers and wide strings, by way of a temporary
 * wide container that a scope object frees. KelStringToNewCString and CStringToKelString do the
 * work and throw on failure. KelStringToCString wraps the first, reporting the exception and
 * returning false, while LoadKelString feeds a resource string to the second.
 */
#include "string_helpers.h"

#include "kelhelpers/boundary.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "repos/repository.h"
#include "winkit/window.h"

namespace tovemo {

bool KelStringToCString(std::wstring& out, const qvStringContainer& text) {
  out.clear();
  try {
    out = KelStringToNewCString(text);
    return true;
  } catch (...) {
    KEL::ReportException("tovemo", "converting a framework string");
    out.clear();
    return false;
  }
}

winkit::Bstr NewBstr(const std::wstring& text, winkit::Bstr::Kind kind) {
  winkit::Bstr value(kind);
  KEL::CheckResult(value.Assign(text));
  return value;
}

namespace {

// A wide container freed at the end of a scope.
class WideScope {
 public:
  // Holds only a reference, so the container must be declared before the scope object and already
  // be allocated.
  explicit WideScope(qvWStringContainer& container) : m_container(container) {}
  ~WideScope() { KEL::FreeWideString(m_container); }
  WideScope(const WideScope&) = delete;
  WideScope& operator=(const WideScope&) = delete;

 private:
  qvWStringContainer& m_container;
};

}  // namespace

std::wstring KelStringToNewCString(const qvStringContainer& text) {
  qvWStringContainer wide;
  KEL::Utf8ToWide(wide, text);  // frees `wide` itself when it throws
  WideScope scope(wide);
  const char16* data = nullptr;
  uint32 length = KEL_WStringGetConstantData(&wide, &data, nullptr);
  // The returned string is built before `scope` frees the container it is copied from. The
  // explicit length keeps embedded zeros.
  return data ? std::wstring(data, length) : std::wstring();
}

void CStringToKelString(qvStringContainer& out, const std::wstring& text) {
  qvWStringContainer wide;
  qvresult rv = KEL_WStringAlloc(&wide, text.c_str(), static_cast<uint32>(text.size()), 0);
  if (KEL_FAILED(rv)) KEL::ThrowComError(rv);
  WideScope scope(wide);
  KEL::WideToUtf8(out, wide);
}

void LoadKelString(qvStringContainer& out, UINT id) { CStringToKelString(out, winkit::LoadResourceString(id)); }

// Unlike iswalnum, this rejects letters such as "é" whatever the locale.
bool IsAsciiLetterOrDigit(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

void ReadCategoryPassword(repos::ICategory* category, qvStringContainer& out) {
  // A null category throws before `out` is touched.
  if (!category) KEL::ThrowComError(KEL_E_POINTER);
  KEL::CheckResult(KEL_StringAlloc(&out, nullptr, 0, 0));
  KEL_StringSetNull(&out, 1);
  KEL::CheckResult(category->GetPassword(&out));
}

}  // namespace tovemo
