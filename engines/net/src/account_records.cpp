/*
 * Keeps the fields of two records as std::string members and moves them in and out of string
 * containers. Each accessor is one call to Get or Set, which turn an exception raised while
 * copying into a result code, so it does not cross the interface. Values are neither checked nor
 * normalised on the way.
 */
#include "account_records.h"

#include "kelhelpers/component_table.h"
#include "text_fields.h"

namespace net {

namespace {

// A field that was never set is an empty std::string and is handed to SetText as such; there is no
// separate unset state.
qvresult Get(const std::string& field, qvStringContainer* value) {
  try {
    SetText(value, field);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Set(std::string& field, const qvStringContainer* value) {
  try {
    // The new text is complete before the field is touched, so if TextOf throws, the former value
    // stays.
    std::string text = TextOf(value);
    // The old characters must be wiped before the swap: afterwards they belong to the local
    // string, which is simply destroyed on return.
    Wipe(field);
    field.swap(text);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

}  // namespace

// Covers the last password held; earlier ones were wiped by Set when they were replaced.
NodeAccountInfo::~NodeAccountInfo() { Wipe(m_password); }

qvresult NodeAccountInfo::GetUsername(qvStringContainer* value) { return Get(m_username, value); }
qvresult NodeAccountInfo::SetUsername(const qvStringContainer* value) { return Set(m_username, value); }
qvresult NodeAccountInfo::GetPassword(qvStringContainer* value) { return Get(m_password, value); }
qvresult NodeAccountInfo::SetPassword(const qvStringContainer* value) { return Set(m_password, value); }
qvresult NodeAccountInfo::GetEmailAddress(qvStringContainer* value) { return Get(m_emailAddress, value); }
qvresult NodeAccountInfo::SetEmailAddress(const qvStringContainer* value) { return Set(m_emailAddress, value); }
qvresult NodeAccountInfo::GetFullName(qvStringContainer* value) { return Get(m_fullName, value); }
qvresult NodeAccountInfo::SetFullName(const qvStringContainer* value) { return Set(m_fullName, value); }
qvresult NodeAccountInfo::GetCountryCode(qvStringContainer* value) { return Get(m_countryCode, value); }
qvresult NodeAccountInfo::SetCountryCode(const qvStringContainer* value) { return Set(m_countryCode, value); }
qvresult NodeAccountInfo::GetGender(qvStringContainer* value) { return Get(m_gender, value); }
qvresult NodeAccountInfo::SetGender(const qvStringContainer* value) { return Set(m_gender, value); }
qvresult NodeAccountInfo::GetBirthday(qvStringContainer* value) { return Get(m_birthday, value); }
qvresult NodeAccountInfo::SetBirthday(const qvStringContainer* value) { return Set(m_birthday, value); }

qvresult __cdecl NodeAccountInfoConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<NodeAccountInfo>(outer, iid, out);
}

qvresult __cdecl NodeAccountCheckInfoConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<NodeAccountCheckInfo>(outer, iid, out);
}

qvresult NodeAccountCheckInfo::GetUsername(qvStringContainer* value) { return Get(m_username, value); }
qvresult NodeAccountCheckInfo::SetUsername(const qvStringContainer* value) { return Set(m_username, value); }

}  // namespace net
