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
#pragma once

#include "kel/ibase.h"
#include "net/sign_in_statuses.h"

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

inline constexpr qvID kNodeCid = {0xF95E268C, 0x575A, 0x457F, {0x9F, 0x53, 0xD2, 0x99, 0x6B, 0xFA, 0xE2, 0x27}};
inline constexpr qvID kNodeAccountInfoCid = {0x2C381F14, 0x8586, 0x42A9, {0xB2, 0x82, 0xCD, 0x16, 0x42, 0x0D, 0xFB, 0x0C}};
inline constexpr qvID kNodeAccountCheckInfoCid = {0x2C912A79, 0x25B0, 0x44C4, {0x80, 0xE6, 0x10, 0x25, 0xF3, 0xB4, 0x94, 0x0F}};

// Status of a sign-up, account check or password change (the type library's
// NodeOperationStatusEnum). TooManyAttempts: the service refused the request
// for now, past its limit of attempts from this address or for this user.
enum : int32 {
  kOperationUnknown = -1,
  kOperationSuccess = 0,
  kOperationNoConnection = 1,
  kOperationBadVersion = 2,
  kOperationBadParam = 3,
  kOperationBadUser = 4,
  kOperationBadPassword = 5,
  kOperationTooManyAttempts = 6,
  kOperationError = 99
};

// Why a node went offline (kSignInUnknown, kSignInSuccess, ... kSignInError:
// the list of net/sign_in_statuses.h); TooManyAttempts as for the operations.
enum : int32 {
#define NET_SIGN_IN_CODE(name, code, ...) kSignIn##name = code,
  NET_SIGN_IN_STATUSES(NET_SIGN_IN_CODE)
#undef NET_SIGN_IN_CODE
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

// Implemented by the node's clients; called on the node's own threads. The
// results are not used.
struct INodeListener : qvIBase {
  KEL_INTERFACE_ID(0x2A8C6146, 0x09AC, 0x4FA1, 0xBF, 0xDF, 0x07, 0x56, 0xC7, 0x4C, 0x2C, 0x73);
  // One per accepted SignUp, CheckAccount and ChangePassword: a kOperation* code.
  KEL_METHOD OnSignUpStatus(int32 code) = 0;
  KEL_METHOD OnAccountCheckStatus(int32 code) = 0;
  KEL_METHOD OnChangePasswordStatus(int32 code) = 0;
  // Signed in, or the link changed: a kLink* level.
  KEL_METHOD OnOnline(int32 level) = 0;
  // The end of a sign-in: a kSignIn* code; 0 after a sign-out.
  KEL_METHOD OnOffline(int32 code) = 0;
};

// The data of a new account. The record keeps what it is given; the node
// checks the values when the record is handed to SignUp.
struct INodeAccountInfo : qvIBase {
  KEL_INTERFACE_ID(0x8256A477, 0x21EA, 0x4737, 0xB5, 0xC9, 0xE3, 0x11, 0x0A, 0x01, 0x4D, 0x19);
  KEL_METHOD GetUsername(qvStringContainer* value) = 0;
  KEL_METHOD SetUsername(const qvStringContainer* value) = 0;
  KEL_METHOD GetPassword(qvStringContainer* value) = 0;
  KEL_METHOD SetPassword(const qvStringContainer* value) = 0;
  KEL_METHOD GetEmailAddress(qvStringContainer* value) = 0;
  KEL_METHOD SetEmailAddress(const qvStringContainer* value) = 0;
  KEL_METHOD GetFullName(qvStringContainer* value) = 0;
  KEL_METHOD SetFullName(const qvStringContainer* value) = 0;
  KEL_METHOD GetCountryCode(qvStringContainer* value) = 0;
  KEL_METHOD SetCountryCode(const qvStringContainer* value) = 0;
  KEL_METHOD GetGender(qvStringContainer* value) = 0;
  KEL_METHOD SetGender(const qvStringContainer* value) = 0;
  // Empty or "YYYY-MM-DD".
  KEL_METHOD GetBirthday(qvStringContainer* value) = 0;
  KEL_METHOD SetBirthday(const qvStringContainer* value) = 0;
};

// A user name whose availability is to be checked.
struct INodeAccountCheckInfo : qvIBase {
  KEL_INTERFACE_ID(0x5AC3CB17, 0x3DCD, 0x4487, 0xAC, 0x8D, 0x3E, 0xCF, 0x72, 0xE6, 0xC2, 0xF9);
  KEL_METHOD GetUsername(qvStringContainer* value) = 0;
  KEL_METHOD SetUsername(const qvStringContainer* value) = 0;
};

// The network node. Settings may change at any time and take effect with
// the next request. A node must be released on a thread of its user, never
// from inside a listener call.
struct INode : qvIBase {
  KEL_INTERFACE_ID(0x42C50870, 0xFCA2, 0x4C9B, 0xBC, 0xFE, 0xCB, 0x32, 0x03, 0x9F, 0x7F, 0x40);
  KEL_METHOD GetUsername(qvStringContainer* value) = 0;
  KEL_METHOD SetUsername(const qvStringContainer* value) = 0;
  KEL_METHOD GetPassword(qvStringContainer* value) = 0;
  KEL_METHOD SetPassword(const qvStringContainer* value) = 0;
  // The address and port the node answers on for the service while signed
  // in; empty means every address, port 0 a free one.
  KEL_METHOD GetLocalAddress(qvStringContainer* value) = 0;
  KEL_METHOD SetLocalAddress(const qvStringContainer* value) = 0;
  KEL_METHOD GetLocalPort(uint16* port) = 0;
  KEL_METHOD SetLocalPort(uint16 port) = 0;
  // The service's node server.
  KEL_METHOD GetRemoteAddress(qvStringContainer* value) = 0;
  KEL_METHOD SetRemoteAddress(const qvStringContainer* value) = 0;
  KEL_METHOD GetRemotePort(uint16* port) = 0;
  KEL_METHOD SetRemotePort(uint16 port) = 0;
  // Where Startup binds the local connection: empty means 127.0.0.1, port
  // 0 a free one. After Startup the getters give what was bound.
  KEL_METHOD GetLocalConnectionAddress(qvStringContainer* value) = 0;
  KEL_METHOD SetLocalConnectionAddress(const qvStringContainer* value) = 0;
  KEL_METHOD GetLocalConnectionPort(uint16* port) = 0;
  KEL_METHOD SetLocalConnectionPort(uint16 port) = 0;
  // Binds the local connection and serves the repository's images on it;
  // once per node.
  KEL_METHOD Startup(repos::IRepository* repository) = 0;
  // Signs out without a report, stops every thread of the node and waits
  // for them; no listener call happens afterwards. Final.
  KEL_METHOD Shutdown() = 0;
  // What the views' image URLs begin with after "http://", once Startup
  // succeeded (empty and KEL_S_FALSE before): "<address>:<port>/<secret>",
  // the secret being 32 lowercase hex digits, 128 bits from the system's
  // random source, new for every node. An image URL is
  //   "http://" + host + "/%24local/<a|p>/<id>/<suffix>[/<w>x<h>]".
  // The local connection answers only requests whose path begins with
  // "/<secret>/" and whose Host header is "127.0.0.1:<port>" or
  // "localhost:<port>": a wrong or missing secret gets 404 and a foreign
  // Host 400, without a body and before anything is looked up. The host
  // lets any holder read every picture: it is handed to the views only and
  // never logged.
  KEL_METHOD GetLocalConnectionHost(qvStringContainer* value) = 0;
  // When RemoveListener returns, no call to that listener is running and
  // none follows.
  KEL_METHOD AddListener(INodeListener* listener) = 0;
  KEL_METHOD RemoveListener(INodeListener* listener) = 0;
  // Success means exactly one status report follows; a record breaking the
  // field rules is refused with 0x80070057 and nothing is sent.
  KEL_METHOD SignUp(INodeAccountInfo* account) = 0;
  KEL_METHOD CheckAccount(INodeAccountCheckInfo* account) = 0;
  KEL_METHOD ChangePassword(const qvStringContainer* user, const qvStringContainer* oldPassword,
                            const qvStringContainer* newPassword) = 0;
  // Succeeds when the user name, password and service address allow a sign-in.
  KEL_METHOD ValidateSignIn() = 0;
  // Success means OnOnline or OnOffline follows; at most one sign-in at a time.
  KEL_METHOD SignIn() = 0;
  // Success means the sign-in is abandoned and OnOffline(kSignInCancel) follows.
  KEL_METHOD CancelSignIn() = 0;
  // Always ends in OnOffline(0) until Shutdown, also when there was nothing
  // to sign out of or the service does not answer.
  KEL_METHOD SignOut() = 0;
};

}  // namespace net
