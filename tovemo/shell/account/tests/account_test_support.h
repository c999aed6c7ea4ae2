// The account tests' common parts: the framework with kelaux and the net
// module, skinpak.dll as the resource instance, a host over a settings file
// of the test's own, a repository that only keeps properties and a node
// against the running service; the shared modal driver works the windows.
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
#include "modal_driver.h"
#include "not_implemented_repository.h"
#include "pump.h"
#include "repos/repository.h"
#include "service_address.h"
#include "settings.h"
#include "ui_palette.h"
#include "winkit/com_ptr.h"

namespace accounttest {

// Only the properties of a repository; a failing one answers E_FAIL.
class PropertyRepository final : public testsupport::NotImplementedRepository {
 public:
  std::map<std::string, std::string> m_properties;
  bool m_failing = false;
  int m_stores = 0;  // SetProperty calls, failed ones included

  KEL_METHOD GetProperty(const char* name, qvStringContainer* value) override;
  KEL_METHOD SetProperty(const char* name, const qvStringContainer* value) override;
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
  // The account windows make no view frames.
  tovemo::ViewServices* FrameServices() override { return nullptr; }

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
// A service ini of the test's own: the web domain and the ports.
std::wstring WriteServiceIni(unsigned webPort, unsigned registrationPort, const wchar_t* domain = L"tovemo.test");

// Pumps for TOVEMO_TEST_PAUSE_MS (nothing when it is not set), so a person
// can look at the windows.
void PauseForLooking();

// A message box now shown, its text in `text`; null when none.
HWND FindMessageBox(std::wstring* text = nullptr);
// Sets a control's text as typing does (a combo box is told of the change).
void SetControlText(HWND dialog, int id, const std::wstring& text);
// The sheet (top-level) around a page.
inline HWND SheetOf(HWND page) { return GetParent(page); }

}  // namespace accounttest
