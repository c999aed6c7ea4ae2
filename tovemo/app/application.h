// The one application object of the main program: version texts, the
// settings, the splash, the repository with its scriptable wrapper and the
// node's wrapper, for the whole run. Run is the program between module
// initialisation and termination: the start-up job under the splash, the
// message loop, and the teardown.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <memory>
#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "ui/exports.h"
#include "winkit/com_ptr.h"

struct IStatus;
namespace repos {
struct IRepository;
}

namespace tovemo {

class ApplicationServices;
class MainFrameWindow;
class Settings;
class SplashWindow;
class UiPalette;
class ViewWiring;

class Application {
 public:
  static constexpr uint32_t kVersion = 0x00060005;
  static constexpr uint32_t kBuild = 1025;

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The exit code: 1 after a failed or cancelled start-up, else WM_QUIT's.
  int Run(int showState);
  // Version texts, resource path, the splash and the start-up job under it,
  // which creates `mainFrame`'s window; the job's final status (AddRef'd,
  // may be null).
  void StartUp(IStatus** status, MainFrameWindow& mainFrame, int showState);
  // Running operations asked to end; node, repository and settings taken
  // down; only what was made.
  void Shutdown();
  // The session ends: running operations asked to end, the node stopped,
  // the repository closed and the settings saved now, once; Shutdown then
  // only does the rest.
  void EndSession();
  // After a start-up that threw: the node cleans up, the main frame's
  // window goes.
  void CloseOnFailure(MainFrameWindow& mainFrame);

  // "res://<resource module path>/<id>"; E_OUTOFMEMORY is thrown.
  BSTR GetResourceUrl(UINT resourceId) const;
  std::wstring LongVersionText() const { return m_longVersionText; }
  const std::wstring& VersionText() const { return m_versionText; }
  const std::wstring& ResourceModulePath() const { return m_resourceModulePath; }

  Settings& GetSettings() { return *m_settings; }
  // The module's palette (set by module initialisation; may be null).
  void SetPalette(UiPalette* palette) { m_palette = palette; }
  UiPalette* Palette() const { return m_palette; }
  // What the windows take from the application (account host, view
  // environment, the shell's records).
  ApplicationServices& Services() { return *m_services; }
  SplashWindow& Splash() { return *m_splash; }
  HWND SplashHandle() const;
  HWND ApplicationWindow() const { return m_applicationWindow; }
  void SetApplicationWindow(HWND window);
  // Where the views' pages come from (set by StartUp; tests set it).
  void SetResourceModulePath(const std::wstring& path) { m_resourceModulePath = path; }

  // Set by the start-up job; the application holds its own references.
  void SetRepository(repos::IRepository* repository);
  void SetRepositoryDispatch(IRepositoryDispatch* dispatch);
  void SetNode(INodeDispatch* node);
  // Takes the text over.
  void SetLocalConnectionHost(BSTR host);
  repos::IRepository* Repository() const { return m_repository.Get(); }
  IRepositoryDispatch* RepositoryDispatch() const { return m_repositoryDispatch.Get(); }
  INodeDispatch* Node() const { return m_node.Get(); }
  BSTR LocalConnectionHost() const { return m_localConnectionHost; }

 private:
  void PrepareVersionTexts();
  void PrepareSplash();
  void PublishViewWiring();
  void WithdrawViewWiring();

  std::wstring m_versionText;
  std::wstring m_longVersionText;
  std::unique_ptr<Settings> m_settings;
  UiPalette* m_palette = nullptr;
  std::unique_ptr<ApplicationServices> m_services;
  std::unique_ptr<ViewWiring> m_viewWiring;
  HWND m_applicationWindow = nullptr;
  std::unique_ptr<SplashWindow> m_splash;
  std::wstring m_resourceModulePath;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  winkit::ComPtr<IRepositoryDispatch> m_repositoryDispatch;
  BSTR m_localConnectionHost = nullptr;
  winkit::ComPtr<INodeDispatch> m_node;
  bool m_sessionEnded = false;
};

// `format` with its first "%s" replaced by `text` (and a "%u" by `number`).
std::wstring FormatWith(const std::wstring& format, const std::wstring& text, unsigned number = 0);
// `format` with its one 32-bit code placeholder ("%08X") filled.
std::wstring FormatCode(const std::wstring& format, uint32_t code);

}  // namespace tovemo
