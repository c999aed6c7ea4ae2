/*
 * Builds the node module's account records from the dispatch records. CreateRecord() makes an
 * empty record through the component manager, and CopyField() moves one property at a time, from
 * BSTR to UTF-8. The caller receives the new record only when every field was copied; otherwise
 * its pointer stays null.
 */
#include "node_account_copy.h"

#include "conversions.h"
#include "kel/interface_ptr.h"

namespace ui {

namespace {

template <class I>
HRESULT CreateRecord(const char* contractId, kelcore::InterfacePtr<I>& record) {
  kelcore::InterfacePtr<qvIComponentManager> manager;
  qvresult rv = KEL_GetComponents(manager.Receive());
  if (KEL_FAILED(rv)) return rv;
  if (!manager) return E_FAIL;
  rv = manager->CreateInstanceByContractID(contractId, nullptr, I::kIID, record.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  // A creation that reports success but delivers nothing still counts as a failure, so callers can
  // use the record unchecked.
  return record ? S_OK : E_FAIL;
}

// One property of the record into the node's record.
template <class R, class I>
HRESULT CopyField(R* from, HRESULT (STDMETHODCALLTYPE R::*get)(BSTR*), I* to,
                  qvresult (__stdcall I::*set)(const qvStringContainer*), bool secret = false) {
  // The getter hands over a string this function owns, so it is freed on the failing paths as
  // well.
  BSTR value = nullptr;
  HRESULT hr = (from->*get)(&value);
  if (SUCCEEDED(hr)) {
    Utf8String text;
    hr = Utf8FromBstr(value, &text);
    if (SUCCEEDED(hr)) hr = (to->*set)(&text.Get());
  }
  // The length is in bytes, so 8 characters clear 16 bytes. It has to come before SysFreeString(),
  // which does not clear the memory.
  if (secret && value) SecureZeroMemory(value, SysStringByteLen(value));
  SysFreeString(value);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT CopyAccountInfo(INodeAccountInfoDispatch* record, net::INodeAccountInfo** out) {
  *out = nullptr;
  kelcore::InterfacePtr<net::INodeAccountInfo> info;
  HRESULT hr = CreateRecord(net::kNodeAccountInfoContractId, info);
  if (FAILED(hr)) return hr;
  using R = INodeAccountInfoDispatch;
  using I = net::INodeAccountInfo;
  // The chain stops at the first failure, and the half-filled record is released with `info`. Only
  // the password is marked secret.
  if (FAILED(hr = CopyField(record, &R::get_Username, info.Get(), &I::SetUsername)) ||
      FAILED(hr = CopyField(record, &R::get_password, info.Get(), &I::SetPassword, true)) ||
      FAILED(hr = CopyField(record, &R::get_EmailAddress, info.Get(), &I::SetEmailAddress)) ||
      FAILED(hr = CopyField(record, &R::get_FullName, info.Get(), &I::SetFullName)) ||
      FAILED(hr = CopyField(record, &R::get_CountryCode, info.Get(), &I::SetCountryCode)) ||
      FAILED(hr = CopyField(record, &R::get_Gender, info.Get(), &I::SetGender)) ||
      FAILED(hr = CopyField(record, &R::get_Birthday, info.Get(), &I::SetBirthday))) {
    return hr;
  }
  *out = info.Detach();
  return S_OK;
}

HRESULT CopyAccountCheckInfo(INodeAccountCheckInfoDispatch* record, net::INodeAccountCheckInfo** out) {
  *out = nullptr;
  kelcore::InterfacePtr<net::INodeAccountCheckInfo> info;
  HRESULT hr = CreateRecord(net::kNodeAccountCheckInfoContractId, info);
  if (FAILED(hr)) return hr;
  hr = CopyField(record, &INodeAccountCheckInfoDispatch::get_Username, info.Get(),
                 &net::INodeAccountCheckInfo::SetUsername);
  // Detach() below passes the reference on to the caller, who has to release it.
  if (FAILED(hr)) return hr;
  *out = info.Detach();
  return S_OK;
}

}  // namespace ui
