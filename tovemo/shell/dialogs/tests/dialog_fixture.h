// The dialog tests' set-up: skinpak.dll as the resource instance, common
// controls and COM, the framework with kelaux, the image and repository
// modules (engine_environment.cpp), and a repository of the test's own as
// the repository of the host the dialogs are made with.
#pragma once

#include <windows.h>

#include <string>

#include "repository_fixture.h"
#include "account_host.h"
#include "service_address.h"
#include "settings.h"
#include "test_host.h"
#include "dialog_controls.h"

// The dialogs' host: the test host's repository, window and palette, with
// a node (none at first) and settings (a record of its own, never loaded
// or saved, at first) that a test sets.
class DialogHost : public tovemo::AccountHost {
 public:
  repos::IRepository* Repository() override { return m_base.Repository(); }
  tovemo::UiPalette& Palette() override { return m_base.Palette(); }
  HWND ApplicationWindow() override { return m_base.ApplicationWindow(); }
  tovemo::ViewServices* FrameServices() override { return m_base.FrameServices(); }
  INodeDispatch* Node() override { return m_node; }
  tovemo::Settings& AccountSettings() override { return m_settings ? *m_settings : m_ownSettings; }
  const tovemo::ServiceAddress& Service() override { return m_service; }

  void SetRepository(repos::IRepository* repository) { m_base.SetRepository(repository); }
  void SetApplicationWindow(HWND window) { m_base.SetApplicationWindow(window); }
  // Not AddRef'd: the test keeps it; null withdraws.
  void SetNode(INodeDispatch* node) { m_node = node; }
  // Null goes back to the host's own.
  void SetSettings(tovemo::Settings* settings) { m_settings = settings; }

 private:
  testsupport::TestHost m_base;
  INodeDispatch* m_node = nullptr;
  tovemo::Settings* m_settings = nullptr;
  tovemo::Settings m_ownSettings;
  tovemo::ServiceAddress m_service;
};

class DialogTest : public enginetest::RepositoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string NameOfCategory(int64 id);

  DialogHost m_host;
};

// The text of string `id` of skinpak.
std::wstring Resource(UINT id);
