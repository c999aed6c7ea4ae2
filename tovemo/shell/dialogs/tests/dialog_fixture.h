// The dialog tests' set-up: skinpak.dll as the resource instance, common
// controls and COM, the framework with kelaux, the image and repository
// modules (engine_environment.cpp), and a repository of the test's own as
// the repository of the host the dialogs are made with.
#pragma once

#include <windows.h>

#include <string>

#include "repository_fixture.h"
#include "shell_services.h"
#include "test_host.h"
#include "dialog_controls.h"

class DialogTest : public enginetest::RepositoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string NameOfCategory(int64 id);

  testsupport::TestHost m_host;
};

// The text of string `id` of skinpak.
std::wstring Resource(UINT id);
