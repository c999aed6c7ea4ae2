#include "frame_test_support.h"

#include <string.h>

#include "account_host.h"
#include "kelcore.h"
#include "kelhelpers/strings.h"

namespace frametest {

namespace {

std::wstring TempFile(const wchar_t* prefix) {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, prefix, 0, name);
  return name;
}

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK SearchChild(HWND window, LPARAM data) {
  Search* search = reinterpret_cast<Search*>(data);
  if (GetDlgCtrlID(window) != search->id) return TRUE;
  search->found = GetParent(window);
  return FALSE;
}

BOOL CALLBACK SearchTop(HWND window, LPARAM data) {
  Search* search = reinterpret_cast<Search*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  EnumChildWindows(window, &SearchChild, data);
  return search->found ? FALSE : TRUE;
}

BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
  wchar_t name[16];
  if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

ModalDriver* g_driver = nullptr;

}  // namespace

qvresult EnsureNetModule() {
  static bool registered = false;
  if (registered) return KEL_OK;
  KEL::ComPtr<qvIServiceManager> services;
  KEL::ComPtr<qvIProperties> directory;
  KEL::ComPtr<qvIFile> file;
  KEL::ComPtr<qvIComponentRegistrar> registrar;
  KEL::LocalString name("net.dll");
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
  if (m_serviceFile.empty()) m_serviceFile = TempFile(L"tfv");
  const wchar_t* path = m_serviceFile.c_str();
  WritePrivateProfileStringW(L"service", L"registration_host", L"127.0.0.1", path);
  WritePrivateProfileStringW(L"service", L"registration_port", std::to_wstring(registrationPort).c_str(), path);
  WritePrivateProfileStringW(L"service", L"web_host", L"127.0.0.1", path);
  WritePrivateProfileStringW(L"service", L"web_port", std::to_wstring(webPort).c_str(), path);
  WritePrivateProfileStringW(L"service", L"web_domain", domain, path);
  m_service.Load(m_serviceFile);
}

KEL::ComPtr<INodeDispatch> MakeNode(unsigned short nodePort, HRESULT* result) {
  KEL::ComPtr<INodeDispatch> node;
  HRESULT hr = UICreateNode(node.Receive());
  if (result) *result = hr;
  if (FAILED(hr)) return KEL::ComPtr<INodeDispatch>();
  tovemo::OwnedBstr host(L"127.0.0.1");
  node->put_RemoteAddress(host.Get());
  node->put_LocalAddress(host.Get());
  node->put_RemotePort(nodePort);
  node->put_LocalPort(0);
  return node;
}

long StateOf(INodeDispatch* node) {
  NodeStateEnum state = static_cast<NodeStateEnum>(-100);
  if (node) node->get_State(&state);
  return state;
}

bool SignUpAndSignIn(INodeDispatch* node, const wchar_t* user, const wchar_t* password) {
  KEL::ComPtr<INodeAccountInfoDispatch> account;
  if (FAILED(UICreateNodeAccountInfo(account.Receive()))) return false;
  tovemo::OwnedBstr name(user), secret(password, true), email(L"frame@example.org");
  account->put_Username(name.Get());
  account->put_password(secret.Get());
  account->put_EmailAddress(email.Get());
  if (FAILED(node->SignUp(account.Get())) || FAILED(node->WaitForSignUpStatus())) return false;
  node->put_Username(name.Get());
  node->put_password(secret.Get());
  if (FAILED(node->SignIn())) return false;
  return PumpUntil([&] { return StateOf(node) == _NodeState_Online; }, 20000);
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

ModalDriver::ModalDriver(DWORD limitMs) : m_start(GetTickCount()), m_limit(limitMs) {
  g_driver = this;
  m_timer = SetTimer(nullptr, 0, 40, &ModalDriver::Tick);
}

ModalDriver::~ModalDriver() {
  if (m_timer) KillTimer(nullptr, m_timer);
  g_driver = nullptr;
}

ModalDriver& ModalDriver::Then(const char* what, std::function<bool()> step) {
  m_steps.push_back({what, std::move(step)});
  return *this;
}

void CALLBACK ModalDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_driver) g_driver->Run();
}

void ModalDriver::Run() {
  if (m_running || !m_failure.empty()) return;
  while (m_next < m_steps.size()) {
    if (GetTickCount() - m_start > m_limit) {
      m_failure = m_steps[m_next].what;
      EnumThreadWindows(GetCurrentThreadId(), &CancelDialog, 0);
      return;
    }
    m_running = true;
    bool done = m_steps[m_next].step();
    m_running = false;
    if (!done) return;
    ++m_next;
  }
}

HWND FindDialogWith(int id) {
  Search search = {id, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &SearchTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}

void Click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace frametest
