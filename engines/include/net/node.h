// Interfaces of the network node module (net): the node that signs in to
// the Tovemo network service and carries account requests to it, serving
// the repository's images to the views on its local connection; the
// listener it reports to; and the account records of a sign-up and of an
// account check.
//
// Conventions of every method: the result is negative on failure. Texts are
// UTF-8 string containers; the caller owns them and the callee fills them.
// Ports are 16-bit: a getter writes 16 bits, so a caller reading into a
// 32-bit cell zeroes it first. Every object handed out through an out
// pointer is referenced for the caller.
//
// The interfaces start with the three methods of the framework's base
// interface, which has the COM base interface's ID and slots; they derive
// from IUnknown for that layout.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "kel/base.h"

struct qvStringContainer;

namespace repos {
struct IRepository;
}

namespace net {

struct INodeListener;
struct INodeAccountInfo;
struct INodeAccountCheckInfo;

// Contract IDs: a new object per creation.
inline constexpr const char* kNodeContractId = "@kel/tovemo/node;1";
inline constexpr const char* kNodeAccountInfoContractId = "@kel/tovemo/node-account-info;1";
inline constexpr const char* kNodeAccountCheckInfoContractId = "@kel/tovemo/node-account-check-info;1";

inline constexpr CLSID CLSID_Node = {0xf95e268c, 0x575a, 0x457f, {0x9f, 0x53, 0xd2, 0x99, 0x6b, 0xfa, 0xe2, 0x27}};
inline constexpr CLSID CLSID_NodeAccountInfo = {0x2c381f14, 0x8586, 0x42a9, {0xb2, 0x82, 0xcd, 0x16, 0x42, 0x0d, 0xfb, 0x0c}};
inline constexpr CLSID CLSID_NodeAccountCheckInfo = {0x2c912a79, 0x25b0, 0x44c4, {0x80, 0xe6, 0x10, 0x25, 0xf3, 0xb4, 0x94, 0x0f}};

// Status of a sign-up, account check or password change (the type library's
// NodeOperationStatusEnum).
enum : int32 {
  kOperationUnknown = -1,
  kOperationSuccess = 0,
  kOperationNoConnection = 1,
  kOperationBadVersion = 2,
  kOperationBadParam = 3,
  kOperationBadUser = 4,
  kOperationBadPassword = 5,
  kOperationError = 99
};

// Why a node went offline (the type library's NodeSignInStatusEnum).
enum : int32 {
  kSignInUnknown = -1,
  kSignInSuccess = 0,
  kSignInCancel = 1,
  kSignInNoConnection = 2,
  kSignInBadVersion = 3,
  kSignInBadUser = 4,
  kSignInBadSession = 5,
  kSignInNoProxy = 6,
  kSignInError = 99
};

// Link levels of OnOnline: lost while signed in (the node is restoring
// the link), low (the service cannot reach the node's own port) or high.
enum : int32 { kLinkLost = 0, kLinkLow = 1, kLinkHigh = 2 };

// The rules a node checks before anything is sent: user names of 5 to 24
// ASCII letters, digits and "-", beginning and ending with a letter or a
// digit; passwords of 5 to 24 characters; the other sign-up fields at most
// these many bytes.
inline constexpr uint32 kUserNameMin = 5, kUserNameMax = 24;
inline constexpr uint32 kPasswordMin = 5, kPasswordMax = 24;
inline constexpr uint32 kEmailAddressMax = 254, kFullNameMax = 100, kCountryCodeMax = 8, kGenderMax = 8,
                        kBirthdayMax = 10;

inline constexpr IID IID_INodeListener = {0x2a8c6146, 0x09ac, 0x4fa1, {0xbf, 0xdf, 0x07, 0x56, 0xc7, 0x4c, 0x2c, 0x73}};

// Implemented by the node's clients; called on the node's own threads. The
// results are not used.
struct INodeListener : public IUnknown {
  // One per accepted SignUp, CheckAccount and ChangePassword: a kOperation* code.
  virtual qvresult STDMETHODCALLTYPE OnSignUpStatus(int32 code) = 0;
  virtual qvresult STDMETHODCALLTYPE OnAccountCheckStatus(int32 code) = 0;
  virtual qvresult STDMETHODCALLTYPE OnChangePasswordStatus(int32 code) = 0;
  // Signed in, or the link changed: a kLink* level.
  virtual qvresult STDMETHODCALLTYPE OnOnline(int32 level) = 0;
  // The end of a sign-in: a kSignIn* code; 0 after a sign-out.
  virtual qvresult STDMETHODCALLTYPE OnOffline(int32 code) = 0;
};

inline constexpr IID IID_INodeAccountInfo = {0x8256a477, 0x21ea, 0x4737, {0xb5, 0xc9, 0xe3, 0x11, 0x0a, 0x01, 0x4d, 0x19}};

// The data of a new account. The record keeps what it is given; the node
// checks the values when the record is handed to SignUp.
struct INodeAccountInfo : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetUsername(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetUsername(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPassword(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetPassword(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetEmailAddress(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetEmailAddress(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetFullName(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetFullName(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetCountryCode(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetCountryCode(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetGender(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetGender(const qvStringContainer* value) = 0;
  // Empty or "YYYY-MM-DD".
  virtual qvresult STDMETHODCALLTYPE GetBirthday(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetBirthday(const qvStringContainer* value) = 0;
};

inline constexpr IID IID_INodeAccountCheckInfo = {0x5ac3cb17, 0x3dcd, 0x4487, {0xac, 0x8d, 0x3e, 0xcf, 0x72, 0xe6, 0xc2, 0xf9}};

// A user name whose availability is to be checked.
struct INodeAccountCheckInfo : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetUsername(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetUsername(const qvStringContainer* value) = 0;
};

inline constexpr IID IID_INode = {0x42c50870, 0xfca2, 0x4c9b, {0xbc, 0xfe, 0xcb, 0x32, 0x03, 0x9f, 0x7f, 0x40}};

// The network node. Settings may change at any time and take effect with
// the next request. A node must be released on a thread of its user, never
// from inside a listener call.
struct INode : public IUnknown {
  virtual qvresult STDMETHODCALLTYPE GetUsername(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetUsername(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetPassword(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetPassword(const qvStringContainer* value) = 0;
  // The address and port the node answers on for the service while signed
  // in; empty means every address, port 0 a free one.
  virtual qvresult STDMETHODCALLTYPE GetLocalAddress(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetLocalAddress(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetLocalPort(uint16* port) = 0;
  virtual qvresult STDMETHODCALLTYPE SetLocalPort(uint16 port) = 0;
  // The service's node server.
  virtual qvresult STDMETHODCALLTYPE GetRemoteAddress(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetRemoteAddress(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetRemotePort(uint16* port) = 0;
  virtual qvresult STDMETHODCALLTYPE SetRemotePort(uint16 port) = 0;
  // Where Startup binds the local connection: empty means 127.0.0.1, port
  // 0 a free one. After Startup the getters give what was bound.
  virtual qvresult STDMETHODCALLTYPE GetLocalConnectionAddress(qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE SetLocalConnectionAddress(const qvStringContainer* value) = 0;
  virtual qvresult STDMETHODCALLTYPE GetLocalConnectionPort(uint16* port) = 0;
  virtual qvresult STDMETHODCALLTYPE SetLocalConnectionPort(uint16 port) = 0;
  // Binds the local connection and serves the repository's images on it;
  // once per node.
  virtual qvresult STDMETHODCALLTYPE Startup(repos::IRepository* repository) = 0;
  // Signs out without a report, stops every thread of the node and waits
  // for them; no listener call happens afterwards. Final.
  virtual qvresult STDMETHODCALLTYPE Shutdown() = 0;
  // "<address>:<port>" of the local connection, after Startup.
  virtual qvresult STDMETHODCALLTYPE GetLocalConnectionHost(qvStringContainer* value) = 0;
  // When RemoveListener returns, no call to that listener is running and
  // none follows.
  virtual qvresult STDMETHODCALLTYPE AddListener(INodeListener* listener) = 0;
  virtual qvresult STDMETHODCALLTYPE RemoveListener(INodeListener* listener) = 0;
  // Success means exactly one status report follows; a record breaking the
  // field rules is refused with 0x80070057 and nothing is sent.
  virtual qvresult STDMETHODCALLTYPE SignUp(INodeAccountInfo* account) = 0;
  virtual qvresult STDMETHODCALLTYPE CheckAccount(INodeAccountCheckInfo* account) = 0;
  virtual qvresult STDMETHODCALLTYPE ChangePassword(const qvStringContainer* user, const qvStringContainer* oldPassword,
                                                    const qvStringContainer* newPassword) = 0;
  // Succeeds when the user name, password and service address allow a sign-in.
  virtual qvresult STDMETHODCALLTYPE ValidateSignIn() = 0;
  // Success means OnOnline or OnOffline follows; at most one sign-in at a time.
  virtual qvresult STDMETHODCALLTYPE SignIn() = 0;
  // Success means the sign-in is abandoned and OnOffline(kSignInCancel) follows.
  virtual qvresult STDMETHODCALLTYPE CancelSignIn() = 0;
  // Always ends in OnOffline(0) until Shutdown, also when there was nothing
  // to sign out of or the service does not answer.
  virtual qvresult STDMETHODCALLTYPE SignOut() = 0;
};

}  // namespace net

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(net::INodeListener, 0x2a8c6146, 0x09ac, 0x4fa1, 0xbf, 0xdf, 0x07, 0x56, 0xc7, 0x4c, 0x2c, 0x73)
__CRT_UUID_DECL(net::INodeAccountInfo, 0x8256a477, 0x21ea, 0x4737, 0xb5, 0xc9, 0xe3, 0x11, 0x0a, 0x01, 0x4d, 0x19)
__CRT_UUID_DECL(net::INodeAccountCheckInfo, 0x5ac3cb17, 0x3dcd, 0x4487, 0xac, 0x8d, 0x3e, 0xcf, 0x72, 0xe6, 0xc2, 0xf9)
__CRT_UUID_DECL(net::INode, 0x42c50870, 0xfca2, 0x4c9b, 0xbc, 0xfe, 0xcb, 0x32, 0x03, 0x9f, 0x7f, 0x40)
#endif
