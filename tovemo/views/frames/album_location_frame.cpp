/*
 * Shows an album's folder in a tabbed frame and starts its location commands. The frame makes a
 * toolbar and a dialog panel; the panel colours itself, stretches its label and sends its command
 * up to its parent, where the frame's handler runs it. Setting an album, or a change of its name
 * or location, rewrites the caption and the label.
 */
#include "album_location_frame.h"

#include "album_commands.h"
#include "album_view_frame.h"
#include "kelaux/path.h"
#include "skinpak/frames_ids.h"
#include "string_helpers.h"
#include "toolbar_helpers.h"
#include "ui_palette.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {
namespace {

// The text is empty if there is no album or its location cannot be read, so the label then shows
// only its fixed part.
std::wstring FolderText(repos::IAlbum* album) {
  std::wstring text;
  kelcore::InterfacePtr<IPath> location;
  if (!album || KEL_FAILED(album->GetLocation(location.Receive())) || !location) return text;
  qvStringContainer native;
  KEL_StringAlloc(&native, "", 0, 0);
  if (KEL_SUCCEEDED(location->GetNativeString(&native))) KelStringToCString(text, native);
  KEL_StringFree(&native);
  return text;
}

}  // namespace

LRESULT AlbumLocationPanel::OnControlColour(UINT, WPARAM wParam, LPARAM, bool&) {
  UiPalette& palette = m_host.Palette();
  HDC dc = reinterpret_cast<HDC>(wParam);
  // The text background has to match the brush, or the label's letters would stand on boxes of
  // another colour. The system does not delete the returned brush.
  SetBkColor(dc, palette.Colour(36));
  return reinterpret_cast<LRESULT>(palette.Brush(36));
}

LRESULT AlbumLocationPanel::OnSize(UINT, WPARAM, LPARAM lParam, bool& handled) {
  // The label spans the panel's width.
  HWND label = Item(IDC_ALBUM_LOCATION_LABEL);
  if (label) {
    RECT rect = {};
    GetWindowRect(label, &rect);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&rect), 2);
    // After the mapping, rect.left is the label's left margin, and the same margin is kept on the
    // right: a panel 400 wide with the label at 10 gives 380.
    int width = LOWORD(lParam) - 2 * rect.left;
    if (width > 0) SetWindowPos(label, nullptr, 0, 0, width, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Left unhandled so that the size message can go on to further processing.
  handled = false;
  return 0;
}

LRESULT AlbumLocationPanel::OnChangeLocation(WORD code, WORD id, HWND control, bool&) {
  HWND frame = GetParent(m_hwnd);
  // The id, code and control are kept, so the parent gets the command as if the control were its
  // own child.
  if (frame) SendMessageW(frame, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
  return 0;
}

bool AlbumLocationPanel::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  static const winkit::MessageEntry<AlbumLocationPanel> map[] = {
      winkit::OnMessage(WM_INITDIALOG, &AlbumLocationPanel::OnInitDialog),
      winkit::OnMessage(WM_CTLCOLORBTN, &AlbumLocationPanel::OnControlColour),
      winkit::OnMessage(WM_CTLCOLORDLG, &AlbumLocationPanel::OnControlColour),
      winkit::OnMessage(WM_CTLCOLORSTATIC, &AlbumLocationPanel::OnControlColour),
      winkit::OnMessage(WM_SIZE, &AlbumLocationPanel::OnSize),
      winkit::OnCommand(ID_ALBUM_CHANGE_LOCATION, &AlbumLocationPanel::OnChangeLocation),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

AlbumLocationFrame::AlbumLocationFrame(ProgramHost& host) : ViewFrameWindow(host), AlbumListener(host), m_panel(host) {
  SetHeaderStyle(kFrameHeaderStyle);
}

AlbumLocationFrame::~AlbumLocationFrame() = default;

bool AlbumLocationFrame::CreateContent() {
  m_toolbar = CreateHeaderToolbar(IDR_ALBUM_FRAME_TOOLBAR);
  if (!m_toolbar) return false;
  m_disabled.Reset(SetToolBarDisabledImages(m_toolbar, IDB_ALBUM_FRAME_TOOLBAR_DISABLED));
  SetFrameToolbar(m_toolbar);
  // The panel window must exist before its handle can become a tab. A negative tab index counts as
  // failure too.
  if (!m_panel.Create(m_hwnd, IDD_ALBUM_LOCATION_PANEL)) return false;
  return AddTab(m_panel.Handle(), winkit::LoadResourceString(IDS_LOCATION_TAB)) >= 0;
}

std::wstring AlbumLocationFrame::PanelText() const {
  return winkit::LoadResourceString(IDS_LOCATION_PANEL_LABEL) + FolderText(Resource());
}

void AlbumLocationFrame::ShowAlbum() {
  SetCaption(AlbumCaption(Resource()));
  if (m_panel.IsWindow()) SetDlgItemTextW(m_panel.Handle(), IDC_ALBUM_LOCATION_LABEL, PanelText().c_str());
}

void AlbumLocationFrame::OnResourceSet() {
  ShowAlbum();
}

void AlbumLocationFrame::OnResourceChanged(repos::IResourceDelta* delta) {
  uint32 flags = 0;
  // A null delta, unreadable flags and changes of other kinds leave the caption and label as they
  // are.
  if (delta && KEL_SUCCEEDED(delta->GetChangeFlags(&flags)) && (flags & (repos::kChangeName | repos::kAlbumChangeLocation))) {
    ShowAlbum();
  }
}

LRESULT AlbumLocationFrame::OnCheckLocation(WORD, WORD, HWND, bool&) {
  // Both base classes are constructed with the host, so the qualifier settles whose accessor is
  // meant.
  RunAlbumLocationCheck(ViewFrameWindow::Host(), Resource(), m_hwnd);
  return 0;
}

LRESULT AlbumLocationFrame::OnChangeLocation(WORD, WORD, HWND, bool&) {
  ChooseNewAlbumFolder(ViewFrameWindow::Host(), Resource(), m_hwnd);
  return 0;
}

bool AlbumLocationFrame::ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Built on the first message and shared by all frames. The entries hold member pointers, not
  // objects, which is why `this` is passed along with the map.
  static const winkit::MessageEntry<AlbumLocationFrame> map[] = {
      winkit::Chain(&AlbumLocationFrame::ProcessRepositoryChange),
      winkit::OnCommand(ID_ALBUM_CHECK_LOCATION, &AlbumLocationFrame::OnCheckLocation),
      winkit::OnCommand(ID_ALBUM_CHANGE_LOCATION, &AlbumLocationFrame::OnChangeLocation),
      winkit::Chain(&AlbumLocationFrame::Base),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
