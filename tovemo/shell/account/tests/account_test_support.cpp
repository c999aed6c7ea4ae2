#include "account_test_support.h"

#include <objbase.h>

#include <string.h>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/strings.h"
#include "winkit/com_ptr.h"
#include "winkit/common_controls.h"
#include "winkit/window_module.h"

namespace accounttest {

namespace {

// Builds the path of a module in the "CurProcD" directory and has the registrar register it. Needs
// KEL_Init to have run; the first step that fails ends it with that step's result.
qvresult RegisterModule(const char* fileName) {
  kelcore::InterfacePtr<qvIServiceManager> services;
  qvresult rv = KEL_GetServices(services.Receive());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIProperties> directory;
  rv = services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                        directory.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIFile> file;
  rv = directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
  if (KEL_FAILED(rv)) return rv;
  KEL::LocalString name(fileName);
  rv = file->AppendNative(name.Ptr());
  if (KEL_FAILED(rv)) return rv;
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  rv = KEL_GetRegistrar(registrar.Receive());
  if (KEL_FAILED(rv)) return rv;
  return registrar->AutoRegister(file.Get());
}

class AccountEnvironment : public ::testing::Environment {
 public:
  // A failed ASSERT leaves SetUp at once, so the later steps can rely on the earlier ones. The
  // modules come last because registering them needs the running framework.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(winkit::InitCommonControlClasses());
    m_skin = LoadLibraryW(L"skinpak.dll");
    ASSERT_NE(m_skin, nullptr);
    winkit::WindowModule().SetResourceInstance(m_skin);
    ASSERT_EQ(KEL_Init(&m_services, nullptr, nullptr, nullptr, 0), KEL_OK);
    ASSERT_EQ(RegisterModule("kelaux.dll"), KEL_OK);
    ASSERT_EQ(RegisterModule("net.dll"), KEL_OK);
  }
  void TearDown() override {
    // Undoes SetUp in reverse order, so COM is still initialised while the framework shuts down.
    KEL_Shutdown(m_services);
    winkit::WindowModule().SetResourceInstance(nullptr);
    CoUninitialize();
  }

 private:
  qvIServiceManager* m_services = nullptr;
  HMODULE m_skin = nullptr;
};

::testing::Environment* const g_registered = ::testing::AddGlobalTestEnvironment(new AccountEnvironment);

std::wstring TempFile(const wchar_t* prefix) {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // With 0 as the unique number, the call also creates the empty file, which reserves the name.
  GetTempFileNameW(folder, prefix, 0, name);
  return name;
}

}  // namespace

qvresult PropertyRepository::GetProperty(const char* name, qvStringContainer* value) {
  if (m_failing) return KEL_E_FAIL;
  auto found = m_properties.find(name);
  // A missing property gives a null string and KEL_S_FALSE, which keeps it distinct from a stored
  // empty one.
  if (found == m_properties.end()) {
    KEL_StringAlloc(value, nullptr, 0, 0);
    KEL_StringSetNull(value, 1);
    return KEL_S_FALSE;
  }
  return KEL_StringAlloc(value, found->second.c_str(), static_cast<uint32>(found->second.size()), 0);
}

qvresult PropertyRepository::SetProperty(const char* name, const qvStringContainer* value) {
  ++m_stores;
  if (m_failing) return KEL_E_FAIL;
  // A null string removes the property; an empty one that is not null is stored with length 0.
  if (!value || !value->m_data) {
    m_properties.erase(name);
  } else {
    m_properties[name] = std::string(value->m_data, value->m_length);
  }
  return KEL_OK;
}

TestHost::TestHost() : m_file(TempFile(L"tin")) {
  // Removes the empty file that TempFile created, so the settings load without one.
  DeleteFileW(m_file.c_str());
  m_settings.UseFile(m_file);
  m_settings.Load();
  m_palette.LoadFixedColours();
  m_palette.LoadSystemColoursAndFonts(GetDesktopWindow());
}

TestHost::~TestHost() {
  // The node is shut down before its reference is dropped; it is null when the test never set one.
  if (m_node) m_node->Shutdown();
  m_node.Reset();
  DeleteFileW(m_file.c_str());
}

std::wstring TestHost::IniValue(const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(section, key, L"<none>", buffer, 1024, m_file.c_str());
  return buffer;
}

winkit::ComPtr<INodeDispatch> MakeNode(unsigned short nodePort) {
  winkit::ComPtr<INodeDispatch> node;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; on failure
  // the caller gets a null pointer.
  EXPECT_EQ(UICreateNode(node.Receive()), S_OK);
  if (!node) return node;
  BSTR host = SysAllocString(L"127.0.0.1");
  node->put_RemoteAddress(host);
  node->put_LocalAddress(host);
  SysFreeString(host);
  node->put_RemotePort(nodePort);
  node->put_LocalPort(0);
  return node;
}

NodeStateEnum StateOf(INodeDispatch* node) {
  // A null node, or a get_State that writes nothing, gives -100 instead of an uninitialised value.
  NodeStateEnum state = static_cast<NodeStateEnum>(-100);
  if (node) node->get_State(&state);
  return state;
}

std::wstring WriteServiceIni(unsigned webPort, unsigned registrationPort, const wchar_t* domain) {
  // The file stays on disk after the return, so deleting it is left to the caller.
  std::wstring path = TempFile(L"tsv");
  WritePrivateProfileStringW(L"service", L"registration_host", L"127.0.0.1", path.c_str());
  WritePrivateProfileStringW(L"service", L"registration_port", std::to_wstring(registrationPort).c_str(),
                             path.c_str());
  WritePrivateProfileStringW(L"service", L"web_host", L"127.0.0.1", path.c_str());
  WritePrivateProfileStringW(L"service", L"web_port", std::to_wstring(webPort).c_str(), path.c_str());
  WritePrivateProfileStringW(L"service", L"web_domain", domain, path.c_str());
  return path;
}

void PauseForLooking() {
  wchar_t pause[32] = {};
  if (!GetEnvironmentVariableW(L"TOVEMO_TEST_PAUSE_MS", pause, 32)) return;
  testsupport::PumpFor(static_cast<DWORD>(_wtoi(pause)));
}

HWND FindMessageBox(std::wstring* text) {
  // 0xFFFF is the control id of the text in a system message box.
  HWND box = testsupport::FindDialogWith(0xFFFF, L"Static");
  if (box && text) *text = testsupport::ItemText(box, 0xFFFF);
  return box;
}

void SetControlText(HWND dialog, int id, const std::wstring& text) {
  HWND control = GetDlgItem(dialog, id);
  SetWindowTextW(control, text.c_str());
  // An edit reports the change itself; a combo box does not for a set text.
  wchar_t name[32];
  if (GetClassNameW(control, name, 32) && _wcsicmp(name, L"ComboBox") == 0) {
    // Sent after the text is set, so a handler that reads the control finds the new text.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(control));
  }
}

}  // namespace accounttest
