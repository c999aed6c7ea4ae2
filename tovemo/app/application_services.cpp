/*
 * Hands most requests straight to the Application and keeps no copies, so the node and repository
 * getters return null once Shutdown has reset them. Its own state is a fallback palette, the one
 * registered set of frame services and the service address.
 */
#include "application_services.h"

#include "application.h"
#include "ui_palette.h"
#include "kelhelpers/boundary.h"

namespace tovemo {

ApplicationServices::ApplicationServices(Application& application) : m_application(application) {}

ApplicationServices::~ApplicationServices() = default;

INodeDispatch* ApplicationServices::Node() { return m_application.Node(); }

Settings& ApplicationServices::AccountSettings() { return m_application.GetSettings(); }

repos::IRepository* ApplicationServices::Repository() { return m_application.Repository(); }

UiPalette& ApplicationServices::Palette() {
  // The module's palette wins whenever one is set. The fallback is made on first use and then
  // kept, so references to it last as long as this object.
  if (UiPalette* palette = m_application.Palette()) return *palette;
  if (!m_ownPalette) {
    m_ownPalette.reset(new UiPalette);
    m_ownPalette->LoadFixedColours();
    m_ownPalette->LoadSystemColoursAndFonts(nullptr);
  }
  return *m_ownPalette;
}

HWND ApplicationServices::ApplicationWindow() { return m_application.ApplicationWindow(); }

bool ApplicationServices::PublishFrameServices(ViewServices* services) {
  // One holder at a time: publishing the same pointer again succeeds, another is refused until the
  // first withdraws.
  if (m_frameServices && m_frameServices != services) return false;
  m_frameServices = services;
  return true;
}

void ApplicationServices::WithdrawFrameServices(ViewServices* services) {
  // A withdrawal by anyone but the holder changes nothing.
  if (m_frameServices == services) m_frameServices = nullptr;
}

IDispatch* ApplicationServices::RepositoryDispatch() { return m_application.RepositoryDispatch(); }

BSTR ApplicationServices::LocalConnectionHost() { return m_application.LocalConnectionHost(); }

BSTR ApplicationServices::ResourceUrl(UINT pageId) {
  try {
    return m_application.GetResourceUrl(pageId);
  } catch (...) {
    KEL::ReportException("tovemo", "making a page's address");
    // Failures are reported and become null, so callers must check.
    return nullptr;
  }
}

void ApplicationServices::EndSession() { m_application.EndSession(); }

std::wstring ApplicationServices::LongVersionText() { return m_application.LongVersionText(); }

uint32_t ApplicationServices::OwnVersion() { return Application::kVersion; }

void ApplicationServices::LoadServiceAddress() { m_service.Load(ServiceAddress::DefaultFile()); }

}  // namespace tovemo
