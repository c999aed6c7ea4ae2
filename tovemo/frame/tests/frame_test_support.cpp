/*
 * Gives the frame tests a host, a service address and a node that all belong to the test. The
 * fixture registers the net module first, has the host write and load a service file with the
 * loopback ports, then makes a node for the node port and stores it in the host. The host owns
 * that node and shuts it down before it deletes its temporary files. Sign-in is asynchronous, so
 * the helper for it polls the node's state while it pumps messages.
 */
#include "frame_test_support.h"

#include "account_host.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/strings.h"
#include "pump.h"
#include "string_helpers.h"
#include "winkit/com_ptr.h"

namespace frametest {

namespace {

// With the unique number 0, GetTempFileNameW picks a free name and also creates an empty file
// under it, so the caller has a file to delete.
std::wstring TempFile(const wchar_t* prefix) {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, prefix, 0, name);
  return name;
}

}  // namespace

qvresult EnsureNetModule() {
  // Set only when AutoRegister succeeded, so a failed attempt is made again by the next caller.
  static bool registered = false;
  if (registered) return KEL_OK;
  kelcore::InterfacePtr<qvIServiceManager> services;
  kelcore::InterfacePtr<qvIProperties> directory;
  kelcore::InterfacePtr<qvIFile> file;
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  KEL::LocalString name("net.dll");
  // The chain stops at the first failure, so no pointer is used before the call that fills it has
  // succeeded.
  if (KEL_FAILED(KEL_GetServices(services.Receive())) ||
      KEL_FAILED(services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                                  directory.ReceiveVoid())) ||
      KEL_FAILED(directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid())) ||
      KEL_FAILED(file->AppendNative(name.Ptr())) || KEL_FAILED(KEL_GetRegistrar(registrar.Receive()))) {
    return KEL_E_FAIL;
  }
  qvresult rv = registrar->AutoRegister(file.Get());
  registered = KEL_SUCCEEDED(rv);
  return rv;
}

TestFrameHost::TestFrameHost() : m_settingsFile(TempFile(L"tfs")) {
  // Just the name is wanted: the empty file goes before Load, so the settings start without a file
  // behind them.
  DeleteFileW(m_settingsFile.c_str());
  m_settings.UseFile(m_settingsFile);
  m_settings.Load();
  // Nothing starts by itself unless a test asks for it.
  m_settings.m_auto_sign_in = false;
  m_settings.m_auto_check_updates = false;
  m_settings.m_webaddr = false;
}

TestFrameHost::~TestFrameHost() {
  if (m_node) m_node->Shutdown();
  m_node.Reset();
  DeleteFileW(m_settingsFile.c_str());
  if (!m_serviceFile.empty()) DeleteFileW(m_serviceFile.c_str());
}

void TestFrameHost::UseService(unsigned webPort, unsigned registrationPort, const wchar_t* domain) {
  // A second call rewrites the same file with its new ports, so the destructor has one file to
  // delete.
  if (m_serviceFile.empty()) m_serviceFile = TempFile(L"tfv");
  const wchar_t* path = m_serviceFile.c_str();
  WritePrivateProfileStringW(L"service", L"registration_host", L"127.0.0.1", path);
  WritePrivateProfileStringW(L"service", L"registration_port", std::to_wstring(registrationPort).c_str(), path);
  WritePrivateProfileStringW(L"service", L"web_host", L"127.0.0.1", path);
  WritePrivateProfileStringW(L"service", L"web_port", std::to_wstring(webPort).c_str(), path);
  WritePrivateProfileStringW(L"service", L"web_domain", domain, path);
  m_service.Load(m_serviceFile);
}

winkit::ComPtr<INodeDispatch> MakeNode(unsigned short nodePort, HRESULT* result) {
  winkit::ComPtr<INodeDispatch> node;
  HRESULT hr = UICreateNode(node.Receive());
  if (result) *result = hr;
  if (FAILED(hr)) return winkit::ComPtr<INodeDispatch>();
  winkit::Bstr host = tovemo::NewBstr(L"127.0.0.1");
  node->put_RemoteAddress(host.Get());
  node->put_LocalAddress(host.Get());
  node->put_RemotePort(nodePort);
  node->put_LocalPort(0);
  return node;
}

long StateOf(INodeDispatch* node) {
  // A null node gives -100.
  NodeStateEnum state = static_cast<NodeStateEnum>(-100);
  if (node) node->get_State(&state);
  return state;
}

bool SignUpAndSignIn(INodeDispatch* node, const wchar_t* user, const wchar_t* password) {
  winkit::ComPtr<INodeAccountInfoDispatch> account;
  if (FAILED(UICreateNodeAccountInfo(account.Receive()))) return false;
  winkit::Bstr name = tovemo::NewBstr(user), secret = tovemo::NewBstr(password, winkit::Bstr::kSecret),
               email = tovemo::NewBstr(L"frame@example.org");
  account->put_Username(name.Get());
  account->put_password(secret.Get());
  account->put_EmailAddress(email.Get());
  // The account has to exist before SignIn, so the sign-up result is waited for first.
  if (FAILED(node->SignUp(account.Get())) || FAILED(node->WaitForSignUpStatus())) return false;
  node->put_Username(name.Get());
  node->put_password(secret.Get());
  if (FAILED(node->SignIn())) return false;
  // SignIn merely starts the attempt. Messages are pumped until the node is online, and a wait
  // that runs out gives false.
  return testsupport::PumpUntil([&] { return StateOf(node) == _NodeState_Online; }, 20000);
}

}  // namespace frametest
