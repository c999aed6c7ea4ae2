/*
 * Plays the node for the tests, logging what reaches it and answering as told. Once
 * RegisterFakeNode has put the factory under the node's contract ID, code that creates a node by
 * that ID gets a fake, which the test finds through Last(). Node methods pass through Call, which
 * logs the name and picks the result under the mutex; settings and recorded arguments change only
 * on success. Reports go the other way, to the one listener held, and have been delivered by the
 * time the report method returns.
 */
#include "fake_node.h"

#include <thread>

#include "dispatch_support.h"
#include "kelhelpers/interfaces.h"

namespace {

FakeNode* g_last = nullptr;

constexpr qvID kFakeNodeCid = {0x5F0D93A1, 0x2B7C, 0x4E61, {0x9A, 0x3D, 0x71, 0x0E, 0x44, 0x2B, 0x86, 0xC5}};

// Lives as a static object, so its reference counts are fixed answers and releasing it never
// destroys it.
class FakeNodeFactory final : public qvIFactory {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIFactory>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD CreateInstance(qvIBase* outer, const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (outer) return KEL_E_NOAGGREGATION;
    // Success with a null pointer: lets a test see how the creator copes with a node that is not
    // there.
    if (FakeNode::s_createNull) return KEL_OK;
    FakeNode* node = new FakeNode;
    // A new node counts 0, so this reference carries it through the query. On success the count
    // goes 1, 2 and back to 1 for the caller; on failure the Release below deletes the node.
    node->AddRef();
    qvresult rv = node->QueryInterface(iid, out);
    node->Release();
    return rv;
  }
  KEL_METHOD LockFactory(bool) override { return KEL_OK; }
};

FakeNodeFactory g_factory;

void Fill(qvStringContainer* out, const std::string& text) {
  KEL_StringSetData(out, text.data(), static_cast<uint32>(text.size()));
}

}  // namespace

// Both switches are static and keep their values from test to test, so a test that changes them
// has to set them back.
qvresult FakeNode::s_addListenerResult = KEL_OK;
bool FakeNode::s_createNull = false;

std::string TextOf(const qvStringContainer* text) {
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(text, &data, nullptr);
  // std::string may not be built from a null pointer, so missing data becomes an empty text of
  // length 0.
  return std::string(data ? data : "", data ? length : 0);
}

// The assertions leave only this function, so a caller wraps it in ASSERT_NO_FATAL_FAILURE to stop
// as well.
void RegisterFakeNode() {
  ASSERT_EQ(RegisterModule("net.dll"), KEL_OK);
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  ASSERT_EQ(registrar->RegisterFactory(kFakeNodeCid, "FakeNode", net::kNodeContractId, &g_factory), KEL_OK);
}

FakeNode* FakeNode::Last() { return g_last; }

FakeNode::FakeNode() { g_last = this; }

FakeNode::~FakeNode() {
  // An older node may die after a newer one was made; only the newest clears the pointer.
  if (g_last == this) g_last = nullptr;
}

qvresult FakeNode::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<net::INode>(this)});
}

uint32 FakeNode::Release() {
  LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<uint32>(left);
}

std::vector<std::string> FakeNode::Calls() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Returns a copy made under the lock, so a test can walk it while another thread adds calls.
  return m_calls;
}

int FakeNode::Count(const std::string& name) {
  std::lock_guard<std::mutex> hold(m_lock);
  int count = 0;
  for (const std::string& call : m_calls) count += call == name;
  return count;
}

void FakeNode::Answer(const std::string& name, qvresult result) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_answers[name] = result;
}

// Logs the call even when the answer is a failure. An answer stays in force for later calls of
// that name until it is replaced.
qvresult FakeNode::Call(const std::string& name) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(name);
  auto found = m_answers.find(name);
  return found == m_answers.end() ? KEL_OK : found->second;
}

qvresult FakeNode::GetText(const char* name, const std::string& field, qvStringContainer* value) {
  qvresult rv = Call(name);
  // On failure the caller's container is left as it was.
  if (KEL_SUCCEEDED(rv)) Fill(value, field);
  return rv;
}

qvresult FakeNode::SetText(const char* name, std::string& field, const qvStringContainer* value) {
  qvresult rv = Call(name);
  if (KEL_SUCCEEDED(rv)) field = TextOf(value);
  return rv;
}

qvresult FakeNode::GetPort(const char* name, uint16 field, uint16* port) {
  qvresult rv = Call(name);
  if (KEL_SUCCEEDED(rv)) *port = field;
  return rv;
}

qvresult FakeNode::SetPort(const char* name, uint16& field, uint16 port) {
  qvresult rv = Call(name);
  if (KEL_SUCCEEDED(rv)) field = port;
  return rv;
}

qvresult FakeNode::Startup(repos::IRepository* repository) {
  qvresult rv = Call("Startup");
  // A refused start, or one without a repository, keeps the repository of the earlier start.
  if (KEL_SUCCEEDED(rv) && repository) {
    m_startedWith = kelcore::InterfacePtr<repos::IRepository>(repository);
  }
  return rv;
}

qvresult FakeNode::GetLocalConnectionHost(qvStringContainer* value) {
  qvresult rv = Call("GetLocalConnectionHost");
  if (KEL_SUCCEEDED(rv)) Fill(value, "127.0.0.1:4567");
  return rv;
}

qvresult FakeNode::AddListener(net::INodeListener* listener) {
  // Only logged: an answer set for this name has no effect. The static result decides, because the
  // listener is added during creation, before a test can reach the node.
  Call("AddListener");
  if (KEL_FAILED(s_addListenerResult)) return s_addListenerResult;
  m_listener = listener;
  // This reference is given back in RemoveListener.
  listener->AddRef();
  return KEL_OK;
}

qvresult FakeNode::RemoveListener(net::INodeListener* listener) {
  Call("RemoveListener");
  if (listener != m_listener) return KEL_E_INVALIDARG;
  m_listener->Release();
  m_listener = nullptr;
  return KEL_OK;
}

qvresult FakeNode::SignUp(net::INodeAccountInfo* account) {
  qvresult rv = Call("SignUp");
  if (KEL_FAILED(rv)) return rv;
  using Get = qvresult (__stdcall net::INodeAccountInfo::*)(qvStringContainer*);
  // The order fixes the positions in m_signUp: 0 is the user name, 1 the password, 6 the birthday.
  const Get getters[] = {&net::INodeAccountInfo::GetUsername, &net::INodeAccountInfo::GetPassword,
                         &net::INodeAccountInfo::GetEmailAddress, &net::INodeAccountInfo::GetFullName,
                         &net::INodeAccountInfo::GetCountryCode, &net::INodeAccountInfo::GetGender,
                         &net::INodeAccountInfo::GetBirthday};
  // Cleared only after the result check, so a refused sign-up leaves the fields of the last
  // accepted one.
  m_signUp.clear();
  for (Get get : getters) {
    qvStringContainer value;
    KEL_StringAlloc(&value, nullptr, 0, 0);
    (account->*get)(&value);
    m_signUp.push_back(TextOf(&value));
    KEL_StringFree(&value);
  }
  return rv;
}

qvresult FakeNode::CheckAccount(net::INodeAccountCheckInfo* account) {
  qvresult rv = Call("CheckAccount");
  if (KEL_FAILED(rv)) return rv;
  qvStringContainer value;
  KEL_StringAlloc(&value, nullptr, 0, 0);
  account->GetUsername(&value);
  m_checked = TextOf(&value);
  KEL_StringFree(&value);
  return rv;
}

qvresult FakeNode::ChangePassword(const qvStringContainer* user, const qvStringContainer* oldPassword,
                                  const qvStringContainer* newPassword) {
  qvresult rv = Call("ChangePassword");
  if (KEL_SUCCEEDED(rv)) m_passwordChange = {TextOf(user), TextOf(oldPassword), TextOf(newPassword)};
  return rv;
}

void FakeNode::Report(const std::function<void(net::INodeListener*)>& report, bool elsewhere) {
  net::INodeListener* listener = m_listener;
  // Without a listener a report is dropped silently.
  if (!listener) return;
  if (!elsewhere) {
    report(listener);
    return;
  }
  // The join keeps the captured references valid. It also blocks the calling thread, so a listener
  // that waited for that thread, as with a message sent to its window, would hang here.
  std::thread reporter([&] { report(listener); });
  reporter.join();
}

void FakeNode::ReportOnline(int32 level, bool elsewhere) {
  Report([level](net::INodeListener* listener) { listener->OnOnline(level); }, elsewhere);
}

void FakeNode::ReportOffline(int32 code, bool elsewhere) {
  Report([code](net::INodeListener* listener) { listener->OnOffline(code); }, elsewhere);
}

// Takes the listener method as a pointer, so one function serves the callbacks that carry a single
// int32.
void FakeNode::ReportStatus(qvresult (__stdcall net::INodeListener::*report)(int32), int32 code, bool elsewhere) {
  Report([report, code](net::INodeListener* listener) { (listener->*report)(code); }, elsewhere);
}
