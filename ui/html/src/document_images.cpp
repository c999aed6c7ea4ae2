// The images and the native edit fields of a page.
#include <winkit/posted_records.h>

#include "html/document.h"
#include "html/image.h"
#include "html/layout.h"
#include "html/node.h"
#include "html/page_window.h"
#include "html/resource_url.h"
#include "html/window_object.h"

namespace html {

// A change to any attribute invalidates the page, since style rules or layout may depend on it.
// Only the src of an img also starts image work, and after closing nothing happens at all.
void Document::AttributeChanged(Element* element, const std::wstring& name) {
  if (m_closed) return;
  if (element->Is(L"img") && name == L"src") RequestImage(element);
  Invalidate();
}

// Gives the img the shared ImageResource for its URL. One cache entry serves every img naming that
// URL, and the outcome comes back as a posted kImageMessage that OnImageResult turns into events.
void Document::RequestImage(Element* image) {
  if (!m_page || !m_page->IsWindow()) return;
  const std::wstring* src = image->Attribute(L"src");
  if (!src || src->empty()) {
    // Without its resource the img no longer matches a result still under way for the old URL, so
    // no event fires on it for that.
    image->Image().reset();
    return;
  }
  std::wstring url = ResolveUrl(*src);
  auto found = m_imageCache.find(url);
  if (found != m_imageCache.end()) {
    image->Image() = found->second;
    // An entry still loading needs no record of its own, because the coming result reaches every
    // img that holds the resource.
    if (found->second->state != ImageResource::State::kLoading) {
      // Known already: its load or error event still comes later, as for a fetch.
      std::unique_ptr<ImageResult> result(new ImageResult());
      result->url = url;
      result->result = S_FALSE;
      winkit::PostRecord(m_page->Handle(), kImageMessage, 0, std::move(result));
    }
    return;
  }
  std::shared_ptr<ImageResource> resource = std::make_shared<ImageResource>();
  resource->url = url;
  // The entry goes in before the request, so a second img with the same URL joins this load
  // instead of starting another.
  m_imageCache[url] = resource;
  image->Image() = resource;
  // Only res URLs and loopback http are ever requested. The loader is created at the first such
  // request, and any other URL falls through to the failed state below.
  bool allowed = HasScheme(url, L"res") || IsLoopbackHttp(url);
  if (allowed && !m_images) m_images.reset(new ImageLoader(m_page->Handle(), kImageMessage));
  if (allowed && m_images->Request(url)) {
    ++m_pendingImages;
    return;
  }
  // The state is final at once, but the error event travels through the message queue, so script
  // that runs now can still attach a handler.
  resource->state = ImageResource::State::kFailed;
  std::unique_ptr<ImageResult> result(new ImageResult());
  result->url = url;
  result->result = S_FALSE;
  winkit::PostRecord(m_page->Handle(), kImageMessage, 0, std::move(result));
}

void Document::OnImageResult(LPARAM record) {
  if (!m_page) return;
  // Taking the record before the closed test lets the unique_ptr free it even when its result is
  // no longer wanted.
  std::unique_ptr<ImageResult> result = winkit::TakeRecord<ImageResult>(m_page->Handle(), kImageMessage, record);
  if (!result || m_closed || !m_root) return;
  DocumentHold hold(this);
  // ClosePage empties the cache, so a late result for a URL the present page has not asked for
  // stops here.
  auto found = m_imageCache.find(result->url);
  if (found == m_imageCache.end()) return;
  std::shared_ptr<ImageResource> resource = found->second;
  // S_FALSE: a repeat of a known result.
  if (result->result != S_FALSE && resource->state == ImageResource::State::kLoading) {
    // The test keeps the count from going below zero.
    if (m_pendingImages) --m_pendingImages;
    HBITMAP bitmap = SUCCEEDED(result->result) ? MakeImageBitmap(result->image) : nullptr;
    if (bitmap) {
      resource->bitmap.Reset(bitmap);
      resource->width = result->image.width;
      resource->height = result->image.height;
      resource->state = ImageResource::State::kLoaded;
    } else {
      resource->state = ImageResource::State::kFailed;
    }
  }
  if (resource->state == ImageResource::State::kLoading) return;
  EventType type = resource->state == ImageResource::State::kLoaded ? EventType::kLoad : EventType::kError;
  // The images are collected with references before any event fires, because a handler may add or
  // remove nodes while m_nodes would still be iterated.
  std::vector<winkit::ComPtr<Element>> images;
  for (Node* node : m_nodes) {
    Element* element = node->AsElement();
    if (element && element->Is(L"img") && element->Image() == resource) images.push_back(Hold(element));
  }
  Invalidate();
  for (winkit::ComPtr<Element>& element : images) {
    if (!m_closed) FireEvent(element.Get(), type, EventInit());
    element.Reset();
  }
}

// The control must not be null: an element without a field has a null Control() and would match.
Element* Document::FindByControl(HWND control) {
  for (Node* node : m_nodes) {
    Element* element = node->AsElement();
    if (element && element->Control() == control) return element;
  }
  return nullptr;
}

void Document::DestroyControl(Element* element) {
  HWND control = element->Control();
  // The element forgets the window first. DestroyWindow sends messages at once, and FindByControl
  // must not find the element through a dying window.
  element->SetControl(nullptr);
  if (control && IsWindow(control)) DestroyWindow(control);
}

// Brings the native edit fields in line with the layout: creates them when first shown, then
// moves, restyles or hides them. It reads boxes and styles, so the layout must be current.
void Document::SyncControls() {
  if (!m_page || !m_page->IsWindow() || !GetParent(m_page->Handle())) return;
  for (Node* node : m_nodes) {
    Element* element = node->AsElement();
    if (!element || !element->IsTextInput()) continue;
    bool shown = element->HasBox() && m_root && m_root->Contains(element) && element->Style().visible;
    HWND control = element->Control();
    if (!shown) {
      // The field is hidden, not destroyed, so its text survives until it is shown again.
      if (control) ShowWindow(control, SW_HIDE);
      continue;
    }
    RECT box = element->Box();
    // Boxes are in page coordinates and child windows in client coordinates: a top of 500 with a
    // scroll of 120 becomes 380.
    OffsetRect(&box, -m_scroll.x, -m_scroll.y);
    if (!control) {
      control = CreateWindowExW(0, L"EDIT", element->Value().c_str(),
                                WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, box.left, box.top,
                                box.right - box.left, box.bottom - box.top, m_page->Handle(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
      if (!control) continue;
      InputField* field = new InputField(this, element);
      if (!field->Subclass(control)) {
        delete field;
        DestroyWindow(control);
        continue;
      }
      // The element learns of the window only after subclassing worked, so it never refers to a
      // field that was undone above.
      element->SetControl(control);
      if (element->Attribute(L"maxlength")) {
        SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(_wtoi(element->Attribute(L"maxlength")->c_str())), 0);
      }
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts->Get(element->Style()).handle), FALSE);
    SetWindowPos(control, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The element may have gained the page's focus before its field existed. The keyboard moves
    // over only from the page window, so it is not pulled away from another window.
    if (m_focus == element && GetFocus() != control && GetFocus() == m_page->Handle()) SetFocus(control);
  }
}

void Document::OnControlCommand(HWND control, WORD code) {
  if (code != EN_CHANGE || m_closed) return;
  Element* element = FindByControl(control);
  if (element) FireEvent(element, EventType::kInput, EventInit());
}

void Document::OnControlFocus(Element* element, bool gained, HWND other) {
  if (m_closed || !m_root) return;
  DocumentHold hold(this);
  if (gained) {
    if (m_focus != element) Focus(element);
    return;
  }
  // Focus and Blur change m_focus before they move the native focus, so the loss they cause ends
  // here and blur does not fire twice.
  if (m_focus != element) return;
  // The focus left the page from the field.
  if (other && m_page && (other == m_page->Handle() || IsChild(m_page->Handle(), other))) return;
  // Cleared before the events, so a handler that focuses the element again starts a full new
  // focus. Change comes before blur, and only if the text differs from what Focus recorded.
  m_focus = nullptr;
  winkit::ComPtr<Element> held = Hold(element);
  if (element->Value() != element->ValueAtFocus()) FireEvent(element, EventType::kChange, EventInit());
  FireEvent(element, EventType::kBlur, EventInit());
  held.Reset();
  Invalidate();
}

}  // namespace html
