// The account records of the node: the fields of a sign-up and the user
// name of an account check. They keep whatever they are given; the node
// checks the values when a record is handed to it. Used on one thread at a
// time.
#pragma once

#include <string>

#include "net/node.h"
#include "unknown_object.h"

namespace net {

class NodeAccountInfo final : public INodeAccountInfo {
  NET_UNKNOWN_REFCOUNT

 public:
  NodeAccountInfo() = default;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return QueryOne<INodeAccountInfo>(this, IID_INodeAccountInfo, iid, out);
  }
  qvresult STDMETHODCALLTYPE GetUsername(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetUsername(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetPassword(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetPassword(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetEmailAddress(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetEmailAddress(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetFullName(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetFullName(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetCountryCode(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetCountryCode(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetGender(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetGender(const qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE GetBirthday(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetBirthday(const qvStringContainer* value) override;

 private:
  ~NodeAccountInfo();

  std::string m_username, m_password, m_emailAddress, m_fullName, m_countryCode, m_gender, m_birthday;
};

class NodeAccountCheckInfo final : public INodeAccountCheckInfo {
  NET_UNKNOWN_REFCOUNT

 public:
  NodeAccountCheckInfo() = default;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return QueryOne<INodeAccountCheckInfo>(this, IID_INodeAccountCheckInfo, iid, out);
  }
  qvresult STDMETHODCALLTYPE GetUsername(qvStringContainer* value) override;
  qvresult STDMETHODCALLTYPE SetUsername(const qvStringContainer* value) override;

 private:
  ~NodeAccountCheckInfo() = default;

  std::string m_username;
};

}  // namespace net
