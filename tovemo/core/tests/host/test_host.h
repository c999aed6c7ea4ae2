// The program host of the tests: a repository, an application window and
// the view frames' services that a test sets as it needs (none at first),
// and a palette filled from the system on first use, as the program's
// would be, unless the test gives one of its own.
#pragma once

#include <windows.h>

#include <memory>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "program_host.h"
#include "repos/repository.h"
#include "ui_palette.h"

namespace testsupport {

class TestHost : public tovemo::ProgramHost {
 public:
  TestHost() = default;
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  repos::IRepository* Repository() override { return m_repository.Get(); }
  tovemo::UiPalette& Palette() override {
    if (m_palette) return *m_palette;
    if (!m_own) {
      m_own.reset(new tovemo::UiPalette);
      m_own->LoadFixedColours();
      m_own->LoadSystemColoursAndFonts(nullptr);
    }
    return *m_own;
  }
  HWND ApplicationWindow() override { return m_window; }
  tovemo::ViewServices* FrameServices() override { return m_services; }

  // The host keeps its own reference; null withdraws.
  void SetRepository(repos::IRepository* repository) {
    m_repository = kelcore::InterfacePtr<repos::IRepository>(repository);
  }
  void SetApplicationWindow(HWND window) { m_window = window; }
  // Not owned: the test keeps them; null withdraws.
  void SetFrameServices(tovemo::ViewServices* services) { m_services = services; }
  // Null goes back to the host's own.
  void SetPalette(tovemo::UiPalette* palette) { m_palette = palette; }

 private:
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  tovemo::UiPalette* m_palette = nullptr;
  std::unique_ptr<tovemo::UiPalette> m_own;
  HWND m_window = nullptr;
  tovemo::ViewServices* m_services = nullptr;
};

}  // namespace testsupport
