// CategoryDispatch: a category of the repository for scripts and for the
// main program. A page script never reads the category's password (its
// read through IDispatch is refused); pages show the hint.
#pragma once

#include <winkit/support_error_info.h>

#include "resource_dispatch.h"

namespace ui {

extern const winkit::ScriptRefusal kCategoryScriptRefusals[];

class CategoryDispatch
    : public ResourceDispatchImpl<CategoryDispatch, ICategoryDispatch, &IID_ICategoryDispatch, repos::ICategory,
                                  kCategoryScriptRefusals>,
      public winkit::SupportErrorInfoImpl<&IID_ICategoryDispatch> {
 public:
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_type(CategoryTypeEnum* out) override;
  STDMETHODIMP get_typeName(BSTR* out) override;
  STDMETHODIMP get_authorizeMethod(AuthorizeMethodEnum* out) override;
  STDMETHODIMP put_authorizeMethod(AuthorizeMethodEnum value) override;
  STDMETHODIMP get_password(BSTR* out) override;
  STDMETHODIMP put_password(BSTR value) override;
  STDMETHODIMP get_passwordHint(BSTR* out) override;
  STDMETHODIMP put_passwordHint(BSTR value) override;
  STDMETHODIMP get_albumCount(ULONG* out) override;
  STDMETHODIMP get_albums(VARIANT* out) override;

 protected:
  CategoryDispatch() = default;
  ~CategoryDispatch() = default;
};

}  // namespace ui
