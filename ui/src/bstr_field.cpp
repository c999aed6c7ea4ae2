#include "bstr_field.h"

namespace ui {

namespace {

// A copy of the same byte length; null for null.
BSTR Copy(BSTR value, bool* failed) {
  *failed = false;
  if (!value) return nullptr;
  BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(value), SysStringByteLen(value));
  *failed = copy == nullptr;
  return copy;
}

}  // namespace

HRESULT BstrField::Get(BSTR* out) const {
  if (!out) return E_POINTER;
  bool failed;
  *out = Copy(m_value.Get(), &failed);
  return failed ? E_OUTOFMEMORY : S_OK;
}

HRESULT BstrField::Put(BSTR value) {
  if (value == m_value.Get()) return S_OK;
  bool failed;
  m_value.Adopt(Copy(value, &failed));
  return failed ? E_OUTOFMEMORY : S_OK;
}

}  // namespace ui
