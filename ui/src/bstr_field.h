// A BSTR property kept by a record object: the getter hands out a copy of
// the same byte length (null stays null), the setter stores a copy unless
// it is given the very string it holds. The string is owned by a
// winkit::Bstr; this class keeps only the property's copy rules.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "winkit/bstr.h"

namespace ui {

class BstrField {
 public:
  // E_POINTER for a null `out`, E_OUTOFMEMORY when the copy fails.
  HRESULT Get(BSTR* out) const;
  // E_OUTOFMEMORY when the copy fails; the field is then null.
  HRESULT Put(BSTR value);

 private:
  winkit::Bstr m_value;
};

}  // namespace ui
