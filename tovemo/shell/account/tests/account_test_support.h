// The account tests' common parts: the framework with kelaux and the net
// module, skinpak.dll as the resource instance, a host over a settings file
// of the test's own, a repository that only keeps properties, a node against
// the running service, and a script that drives modal windows from a timer
// of the test's thread.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "account_host.h"
#include "kelcore.h"
#include "repos/repository.h"
#include "service_address.h"
#include "settings.h"
#include "ui_palette.h"
#include "winkit/com_ptr.h"

namespace accounttest {

// Only the properties of a repository; a failing one answers E_FAIL.
class PropertyRepository final : public repos::IRepository {
 public:
  std::map<std::string, std::string> m_properties;
  bool m_failing = false;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD Open(qvIFile*, uint32, uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Close(uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetId(qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetVersion(uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetProperty(const char* name, qvStringContainer* value) override;
  KEL_METHOD SetProperty(const char* name, const qvStringContainer* value) override;
  KEL_METHOD AddListener(repos::IRepositoryListener*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD RemoveListener(repos::IRepositoryListener*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetMainCategory(repos::ICategory**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCategoryCount(uint32, uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCategories(uint32, uint32*, repos::ICategory***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetCategory(int64, repos::ICategory**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD CreateCategory(repos::ICategoryInfo*, IProgressMonitor*, repos::ICategory**) override {
    return KEL_E_NOTIMPL;
  }
  KEL_METHOD GetAlbumCount(uint32*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAlbums(uint32*, repos::IAlbum***) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetAlbum(int64, repos::IAlbum**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD CreateAlbum(repos::IAlbumInfo*, IProgressMonitor*, repos::IAlbum**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetPicture(int64, repos::IPicture**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD BeginTransaction(repos::IRepositoryTransaction**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD StartWithSynchronize(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD StartWithoutSynchronize(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD RunOperation(IRepositoryOperation*, IProgressMonitor*, IOperationListener*) override {
    return KEL_E_NOTIMPL;
  }
};

// A host whose settings live in a file of the test's own (deleted at the
// end), with the palette loaded and no node until one is set.
class TestHost : public tovemo::AccountHost {
 public:
  TestHost();
  ~TestHost() override;
  INodeDispatch* Node() override { return m_node.Get(); }
  tovemo::Settings& AccountSettings() override { return m_settings; }
  repos::IRepository* Repository() override { return &m_repository; }
  tovemo::UiPalette& Palette() override { return m_palette; }
  const tovemo::ServiceAddress& Service() override { return m_service; }
  HWND ApplicationWindow() override { return m_appWindow; }

  // The settings file read back from disk.
  std::wstring IniValue(const wchar_t* section, const wchar_t* key);

  winkit::ComPtr<INodeDispatch> m_node;
  tovemo::Settings m_settings;
  PropertyRepository m_repository;
  tovemo::UiPalette m_palette;
  tovemo::ServiceAddress m_service;
  HWND m_appWindow = nullptr;
  std::wstring m_file;
};

// A node of ui.dll set up for the running service's node port.
winkit::ComPtr<INodeDispatch> MakeNode(unsigned short nodePort);
NodeStateEnum StateOf(INodeDispatch* node);
// Pumps messages until `done` or `ms` pass; whether it became true.
bool PumpUntil(const std::function<bool()>& done, DWORD ms);
// A service ini of the test's own: the web domain and the ports.
std::wstring WriteServiceIni(unsigned webPort, unsigned registrationPort, const wchar_t* domain = L"tovemo.test");

// Pumps for TOVEMO_TEST_PAUSE_MS (nothing when it is not set), so a person
// can look at the windows.
void PauseForLooking();

// Window lookups among the windows of this thread.
// The dialog (top-level or child) that holds a control `id` of class
// `controlClass` (null: any class), visible ones only.
HWND FindDialogWith(int id, const wchar_t* controlClass = nullptr);
// A message box now shown, its text in `text`; null when none.
HWND FindMessageBox(std::wstring* text = nullptr);
std::wstring ControlText(HWND dialog, int id);
void SetControlText(HWND dialog, int id, const std::wstring& text);
// Posts the button's click (a dialog it opens runs outside the step).
void Click(HWND dialog, int id);
// The sheet (top-level) around a page.
inline HWND SheetOf(HWND page) { return GetParent(page); }

// Steps tried every 25 ms from a thread timer, in order; each returns true
// when it is done. Runs while the test's modal windows run. After `limitMs`
// the script gives up: it records the failure and closes every dialog of
// the thread so nothing hangs.
class UiScript {
 public:
  explicit UiScript(DWORD limitMs = 30000);
  ~UiScript();
  UiScript& Then(const char* what, std::function<bool()> step);
  bool Finished() const { return m_next >= m_steps.size(); }
  // The step the script stopped at, or empty.
  std::string Failure() const { return m_failure; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Run();
  struct Step {
    std::string what;
    std::function<bool()> step;
  };
  std::vector<Step> m_steps;
  size_t m_next = 0;
  DWORD m_started;
  DWORD m_limit;
  UINT_PTR m_timer = 0;
  bool m_running = false;
  DWORD m_pause = 0;
  DWORD m_stepSince = 0;
  std::string m_failure;
};

}  // namespace accounttest
