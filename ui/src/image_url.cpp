/*
 * Builds the addresses from which the pages load album covers and picture images. A caller first
 * turns a kind into a suffix with ImageSuffix, or takes a CustomImageSuffix for a free size, and
 * passes it to BuildImageUrl, which also refuses the null suffix of an unknown kind. The ID is
 * checked before it becomes part of the path.
 */
#include "image_url.h"

#include <stdio.h>

#include <string>

#include "repos/constants.h"

namespace ui {

namespace {

// The index is the kind, so the order matters: kind 0 gives c1 and kind 3 gives c4.
const wchar_t* const kAlbumSuffixes[] = {L"c1", L"c2", L"c3", L"c4"};
// The picture kinds' suffixes (repos/constants.h), as wide text.
const wchar_t* const kPictureSuffixes[] = {
#define UI_IMAGE_KIND_SUFFIX(name, code, side, cached, suffix) L"" suffix,
    REPOS_IMAGE_KINDS(UI_IMAGE_KIND_SUFFIX)
#undef UI_IMAGE_KIND_SUFFIX
};

// An ID as the resource objects give it: decimal digits of a value that
// fits a signed 64-bit integer. Anything else ("../1", CR/LF, "-1")
// would reach the local server as part of the path.
bool IsDecimalId(const wchar_t* text, UINT length) {
  // Nineteen digits reach at most 9999999999999999999, which still fits an unsigned 64-bit value,
  // so the loop cannot overflow.
  if (length == 0 || length > 19) return false;
  unsigned long long value = 0;
  for (UINT i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // Refuses 19-digit numbers above 9223372036854775807, such as 9223372036854775808.
  return value <= 0x7FFFFFFFFFFFFFFFull;
}

}  // namespace

const wchar_t* ImageSuffix(ImageOwner owner, long kind) {
  if (owner == ImageOwner::kAlbum) return kind >= 0 && kind < 4 ? kAlbumSuffixes[kind] : nullptr;
  return kind >= 0 && kind < repos::kImageKindCount ? kPictureSuffixes[kind] : nullptr;
}

const wchar_t* CustomImageSuffix(ImageOwner owner, bool second) {
  // Albums have one custom suffix, so `second` has no effect for them.
  if (owner == ImageOwner::kAlbum) return L"cc";
  return second ? L"c2" : L"c1";
}

HRESULT BuildImageUrl(BSTR host, ImageOwner owner, const VARIANT& id, const wchar_t* suffix, const SIZE* size,
                      BSTR* url) {
  if (!url) return E_POINTER;
  *url = nullptr;
  const VARIANT* value = &id;
  // Scripts may pass a variable by reference; one level is followed here, and a text by reference
  // is handled below.
  if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal) value = value->pvarVal;
  BSTR text = nullptr;
  if (value->vt == VT_BSTR) {
    text = value->bstrVal;
  } else if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal) {
    text = *value->pbstrVal;
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  // Tested after the type, so an ID that is no text gives DISP_E_TYPEMISMATCH even when the suffix
  // is null.
  if (!suffix) return E_INVALIDARG;
  if (!text || !IsDecimalId(text, SysStringLen(text))) return E_INVALIDARG;
  std::wstring out = L"http://";
  if (host) out.append(host, SysStringLen(host));
  // %24 is the encoded dollar sign. Album 42 with suffix c1 gives /%24local/a/42/c1 after the
  // host.
  out += L"/%24local/";
  out += owner == ImageOwner::kAlbum ? L"a" : L"p";
  out += L'/';
  out.append(text, SysStringLen(text));
  out += L'/';
  out += suffix;
  if (size) {
    wchar_t dimensions[32];
    // The longest form, /4294967295x4294967295, has 22 characters and fits the 32; 120 by 80 gives
    // /120x80.
    swprintf(dimensions, 32, L"/%lux%lu", static_cast<unsigned long>(size->cx), static_cast<unsigned long>(size->cy));
    out += dimensions;
  }
  *url = SysAllocStringLen(out.data(), static_cast<UINT>(out.size()));
  return *url ? S_OK : E_OUTOFMEMORY;
}

}  // namespace ui
