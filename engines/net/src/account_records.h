// The account records of the node: the fields of a sign-up and the user
// name of an account check. They keep whatever they are given; the node
// checks the values when a record is handed to it. Used on one thread at a
// time.
#pragma once

#include <string>

#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"
#include "net/node.h"

namespace net {

class NodeAccountInfo final : public INodeAccountInfo {
  KEL_COMPONENT_REFCOUNT(NodeAccountInfo)

 public:
  NodeAccountInfo() = default;
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<INodeAccountInfo>(this)});
  }
  KEL_METHOD GetUsername(qvStringContainer* value) override;
  KEL_METHOD SetUsername(const qvStringContainer* value) override;
  KEL_METHOD GetPassword(qvStringContainer* value) override;
  KEL_METHOD SetPassword(const qvStringContainer* value) override;
  KEL_METHOD GetEmailAddress(qvStringContainer* value) override;
  KEL_METHOD SetEmailAddress(const qvStringContainer* value) override;
  KEL_METHOD GetFullName(qvStringContainer* value) override;
  KEL_METHOD SetFullName(const qvStringContainer* value) override;
  KEL_METHOD GetCountryCode(qvStringContainer* value) override;
  KEL_METHOD SetCountryCode(const qvStringContainer* value) override;
  KEL_METHOD GetGender(qvStringContainer* value) override;
  KEL_METHOD SetGender(const qvStringContainer* value) override;
  KEL_METHOD GetBirthday(qvStringContainer* value) override;
  KEL_METHOD SetBirthday(const qvStringContainer* value) override;

 private:
  ~NodeAccountInfo();

  std::string m_username, m_password, m_emailAddress, m_fullName, m_countryCode, m_gender, m_birthday;
};

class NodeAccountCheckInfo final : public INodeAccountCheckInfo {
  KEL_COMPONENT_REFCOUNT(NodeAccountCheckInfo)

 public:
  NodeAccountCheckInfo() = default;
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<INodeAccountCheckInfo>(this)});
  }
  KEL_METHOD GetUsername(qvStringContainer* value) override;
  KEL_METHOD SetUsername(const qvStringContainer* value) override;

 private:
  ~NodeAccountCheckInfo() = default;

  std::string m_username;
};

qvresult __cdecl NodeAccountInfoConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl NodeAccountCheckInfoConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace net
