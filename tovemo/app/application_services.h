// The application side of what the program's windows take from it: the
// program host of the windows and dialogs (with the account windows' and
// the frame's parts, and the view frames' services the wiring publishes)
// and the hosted views' environment. Everything is read from the one
// Application at the time of the call, so the windows always see what the
// application holds now.
#pragma once

#include <windows.h>

#include <memory>

#include "account_host.h"
#include "frame_host.h"
#include "service_address.h"
#include "view_host.h"

namespace tovemo {

class Application;

class ApplicationServices : public FrameHost, public ViewEnvironment {
 public:
  explicit ApplicationServices(Application& application);
  ~ApplicationServices() override;
  ApplicationServices(const ApplicationServices&) = delete;
  ApplicationServices& operator=(const ApplicationServices&) = delete;

  // The account windows' host.
  INodeDispatch* Node() override;
  Settings& AccountSettings() override;
  repos::IRepository* Repository() override;
  // The application's palette, or one of the host's own (filled from the
  // system on first use) while there is none.
  UiPalette& Palette() override;
  const ServiceAddress& Service() override { return m_service; }
  HWND ApplicationWindow() override;
  // The published services (the program's ViewWiring), or null.
  ViewServices* FrameServices() override { return m_frameServices; }
  // One set of services at a time: false, and nothing changes, while
  // others are published. Withdrawing any but the published ones does
  // nothing.
  bool PublishFrameServices(ViewServices* services);
  void WithdrawFrameServices(ViewServices* services);

  // The hosted views' environment.
  IDispatch* RepositoryDispatch() override;
  BSTR LocalConnectionHost() override;
  // Application::GetResourceUrl; null when it cannot be made.
  BSTR ResourceUrl(UINT pageId) override;

  // What the main frame takes beside the account host's pieces.
  std::wstring LongVersionText() override;
  uint32_t OwnVersion() override;
  ViewEnvironment* Views() override { return this; }
  void EndSession() override;

  // Reads "tovemo-service.ini" beside the program (the defaults stay when
  // it is missing).
  void LoadServiceAddress();
  ServiceAddress& MutableService() { return m_service; }

 private:
  Application& m_application;
  ServiceAddress m_service;
  std::unique_ptr<UiPalette> m_ownPalette;
  ViewServices* m_frameServices = nullptr;
};

}  // namespace tovemo
