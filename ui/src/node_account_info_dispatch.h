// NodeAccountInfoDispatch: the fields of a new account, filled by the main
// program and copied by NodeDispatch::SignUp into the node module's own
// record. The record keeps whatever text it is given. Aggregation allowed.
#pragma once

#include <windows.h>

#include <winkit/com_object.h>
#include <winkit/dispatch_impl.h>
#include <winkit/support_error_info.h>

#include "bstr_field.h"
#include "ui.h"

namespace ui {

// The setters do not look at one another's fields, so they can be called in any order.
// CopyAccountInfo() reads the properties through the interface, which means a new field also needs
// a CopyField() line there to reach the node.
class NodeAccountInfoDispatch
    : public winkit::ComObjectRoot,
      public winkit::DispatchImpl<INodeAccountInfoDispatch, &IID_INodeAccountInfoDispatch>,
      public winkit::SupportErrorInfoImpl<&IID_INodeAccountInfoDispatch> {
 public:
  static constexpr bool kAllowsAggregation = true;
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_Username(BSTR* out) override { return m_username.Get(out); }
  STDMETHODIMP put_Username(BSTR value) override { return m_username.Put(value); }
  // The caller owns the returned string; CopyField() relies on that when it overwrites the
  // password before freeing it.
  STDMETHODIMP get_password(BSTR* out) override { return m_password.Get(out); }
  STDMETHODIMP put_password(BSTR value) override { return m_password.Put(value); }
  STDMETHODIMP get_EmailAddress(BSTR* out) override { return m_emailAddress.Get(out); }
  STDMETHODIMP put_EmailAddress(BSTR value) override { return m_emailAddress.Put(value); }
  STDMETHODIMP get_FullName(BSTR* out) override { return m_fullName.Get(out); }
  STDMETHODIMP put_FullName(BSTR value) override { return m_fullName.Put(value); }
  STDMETHODIMP get_CountryCode(BSTR* out) override { return m_countryCode.Get(out); }
  STDMETHODIMP put_CountryCode(BSTR value) override { return m_countryCode.Put(value); }
  STDMETHODIMP get_Gender(BSTR* out) override { return m_gender.Get(out); }
  STDMETHODIMP put_Gender(BSTR value) override { return m_gender.Put(value); }
  // A BSTR and not a DATE: the text goes on to SetBirthday() as UTF-8, with no date conversion on
  // the way.
  STDMETHODIMP get_Birthday(BSTR* out) override { return m_birthday.Get(out); }
  STDMETHODIMP put_Birthday(BSTR value) override { return m_birthday.Put(value); }

 protected:
  // Protected, so an instance can exist only as the base of a derived class.
  NodeAccountInfoDispatch() = default;
  ~NodeAccountInfoDispatch() = default;

 private:
  BstrField m_username, m_password, m_emailAddress, m_fullName, m_countryCode, m_gender, m_birthday;
};

}  // namespace ui
