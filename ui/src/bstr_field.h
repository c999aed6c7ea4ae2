// A BSTR property kept by a record object: the getter hands out a copy of
// the same byte length (null stays null), the setter stores a copy unless
// it is given the very string it holds.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace ui {

class BstrField {
 public:
  BstrField() = default;
  ~BstrField() { SysFreeString(m_value); }
  BstrField(const BstrField&) = delete;
  BstrField& operator=(const BstrField&) = delete;

  // E_POINTER for a null `out`, E_OUTOFMEMORY when the copy fails.
  HRESULT Get(BSTR* out) const;
  // E_OUTOFMEMORY when the copy fails; the field is then null.
  HRESULT Put(BSTR value);

 private:
  BSTR m_value = nullptr;
};

}  // namespace ui
