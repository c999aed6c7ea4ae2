#include "category_dispatch.h"

#include "album_dispatch.h"

namespace ui {

namespace {

constexpr DISPID kPasswordDispid = 0x60040004;

// Authorize methods of the type library, in enum order, and the access
// flags of the repository.
const uint32 kAuthorizeFlags[] = {repos::kAuthorizePublic, repos::kAuthorizePassword, repos::kAuthorizeRequest,
                                  repos::kAuthorizePrivate};

}  // namespace

const winkit::ScriptRefusal kCategoryScriptRefusals[] = {
    {kPasswordDispid, DISPATCH_PROPERTYGET | DISPATCH_METHOD, E_ACCESSDENIED},
    {0, 0, S_OK},
};

const winkit::InterfaceEntry* CategoryDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<CategoryDispatch, ICategoryDispatch>(IID_IDispatch),
      winkit::Interface<CategoryDispatch, ICategoryDispatch>(IID_ICategoryDispatch),
      winkit::Interface<CategoryDispatch, ICategoryDispatch>(IID_IResourceDispatch),
      winkit::Interface<CategoryDispatch, ICategoryDispatch>(IID_IBaseDispatch),
      winkit::Interface<CategoryDispatch, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::EndOfInterfaces()};
  return list;
}

// The type is preset to "user" before the attachment test.
STDMETHODIMP CategoryDispatch::get_type(CategoryTypeEnum* out) {
  HRESULT hr = BeginGet(out, _CategoryType_User, m_object);
  if (hr != S_OK) return hr;
  int32 type = 0;
  qvresult rv = m_object->GetType(&type);
  if (KEL_FAILED(rv)) return rv;
  *out = CategoryTypeEnum(type);
  return S_OK;
}

STDMETHODIMP CategoryDispatch::get_typeName(BSTR* out) {
  HRESULT hr = BeginGet<BSTR>(out, nullptr, m_object);
  if (hr != S_OK) return hr;
  int32 type = 0;
  qvresult rv = m_object->GetType(&type);
  if (KEL_FAILED(rv)) return rv;
  const wchar_t* name = type == repos::kCategoryMain || type == repos::kCategorySystem ? L"System"
                        : type == repos::kCategoryUser                                 ? L"User"
                                                                                        : L"Unknown";
  *out = SysAllocString(name);
  return *out ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CategoryDispatch::get_authorizeMethod(AuthorizeMethodEnum* out) {
  HRESULT hr = BeginGet(out, _Authorize_Public, m_object);
  if (hr != S_OK) return hr;
  uint32 flag = 0;
  qvresult rv = m_object->GetAuthorizeMethod(&flag);
  if (KEL_FAILED(rv)) return rv;
  for (int method = 0; method < 4; ++method) {
    if (kAuthorizeFlags[method] == flag) {
      *out = AuthorizeMethodEnum(method);
      return S_OK;
    }
  }
  return S_FALSE;
}

STDMETHODIMP CategoryDispatch::put_authorizeMethod(AuthorizeMethodEnum value) {
  if (!m_object) return S_FALSE;
  if (value < _Authorize_Public || value > _Authorize_Private) return E_INVALIDARG;
  return Done(m_object->SetAuthorizeMethod(kAuthorizeFlags[value]));
}

STDMETHODIMP CategoryDispatch::get_password(BSTR* out) { return GetText(m_object, &repos::ICategory::GetPassword, out); }

STDMETHODIMP CategoryDispatch::put_password(BSTR value) {
  return SetText(m_object, &repos::ICategory::SetPassword, value);
}

STDMETHODIMP CategoryDispatch::get_passwordHint(BSTR* out) {
  return GetText(m_object, &repos::ICategory::GetPasswordHint, out);
}

STDMETHODIMP CategoryDispatch::put_passwordHint(BSTR value) {
  return SetText(m_object, &repos::ICategory::SetPasswordHint, value);
}

STDMETHODIMP CategoryDispatch::get_albumCount(ULONG* out) {
  return GetNumber<ULONG>(m_object, &repos::ICategory::GetAlbumCount, out);
}

STDMETHODIMP CategoryDispatch::get_albums(VARIANT* out) {
  return GetList<AlbumDispatch>(m_object, &repos::ICategory::GetAlbums, out);
}

}  // namespace ui
