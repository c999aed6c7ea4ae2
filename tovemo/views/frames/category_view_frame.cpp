/*
 * Builds the frame for one category: a toolbar, a single tab with the information pane, and the
 * category's name as the caption. Binding a category sets the caption and passes the category to
 * the pane. The update command runs the category operation on the bound category.
 */
#include "category_view_frame.h"

#include "skinpak/frames_ids.h"
#include "string_helpers.h"
#include "toolbar_helpers.h"
#include "view_operations.h"
#include "winkit/dialog.h"
#include "winkit/message_map.h"
#include "winkit/window.h"

namespace tovemo {
namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The resource's name; empty when it cannot be read.
std::wstring NameOf(repos::IResource* resource) {
  std::wstring text;
  if (!resource) return text;
  qvStringContainer name;
  KEL_StringAlloc(&name, "", 0, 0);
  if (KEL_SUCCEEDED(resource->GetName(&name))) KelStringToCString(text, name);
  // Freed whether or not the name could be read; on a failed GetName the text returned is still
  // empty.
  KEL_StringFree(&name);
  return text;
}

}  // namespace

CategoryViewFrame::CategoryViewFrame(ProgramHost& host) : ViewFrameWindow(host), CategoryListener(host), m_pane(host) {
  SetHeaderStyle(kFrameHeaderStyle);
}

CategoryViewFrame::~CategoryViewFrame() = default;

bool CategoryViewFrame::CreateContent() {
  m_toolbar = CreateHeaderToolbar(IDR_CATEGORY_FRAME_TOOLBAR);
  if (!m_toolbar) return false;
  m_disabled.Reset(SetToolBarDisabledImages(m_toolbar, IDB_CATEGORY_FRAME_TOOLBAR_DISABLED));
  SetFrameToolbar(m_toolbar);
  // The pane's window must exist before AddTab, which takes its handle. A missing toolbar or pane
  // fails the creation, while missing disabled images do not.
  if (!m_pane.Create(m_hwnd, nullptr, nullptr, kChildStyle)) return false;
  AddTab(m_pane.Handle(), winkit::LoadResourceString(IDS_CATEGORY_TAB));
  return true;
}

void CategoryViewFrame::UpdateCaption() {
  // With no category bound, or a name that cannot be read, this sets an empty caption.
  SetCaption(NameOf(Resource()));
}

void CategoryViewFrame::OnResourceSet() {
  UpdateCaption();
  m_pane.SetResource(Resource());
}

void CategoryViewFrame::OnResourceChanged(repos::IResourceDelta* delta) {
  uint32 flags = 0;
  // Only the caption is handled here, since the pane is a resource listener itself and reloads its
  // page on a change. Other changes, such as a new album, leave the caption alone.
  if (delta && KEL_SUCCEEDED(delta->GetChangeFlags(&flags)) && (flags & repos::kChangeName)) UpdateCaption();
}

LRESULT CategoryViewFrame::OnUpdateCategory(WORD, WORD, HWND, bool&) {
  RunCategoryViewOperation(ViewFrameWindow::Host(), Resource(), winkit::ModalOwnerFrom(m_hwnd));
  return 0;
}

bool CategoryViewFrame::ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Repository messages are offered to the listener first; Base is last, so it takes what the
  // update command's entry leaves.
  static const winkit::MessageEntry<CategoryViewFrame> map[] = {
      winkit::Chain(&CategoryViewFrame::ProcessRepositoryChange),
      winkit::OnCommand(ID_CATEGORY_UPDATE, &CategoryViewFrame::OnUpdateCategory),
      winkit::Chain(&CategoryViewFrame::Base),
  };
  return winkit::DispatchMap(this, map, window, message, wParam, lParam, result);
}

}  // namespace tovemo
