/*
 * Implements the three views that show the details of a category, an album or a picture in a page
 * run by an inner, aggregated view. Setting the object stores it in the view and then passes it on
 * with LoadObject; reading the property returns the stored object without asking the page. Events
 * come the other way: the inner view's events arrive through the kInnerEvents tables and are fired
 * again as the view's own. The property methods shown here first check that they run on the UI
 * thread, since the state they share has no lock.
 */
#include "info_views.h"

#include <winkit/com_ptr.h>

#include "html/node.h"

namespace ui {

// The interface lists: the own dual interface, the control interfaces of
// the inner view, class information and the own connection point.
#define UI_INFO_VIEW_INTERFACES(Class, Dual, DualIid)                                               \
  const winkit::InterfaceEntry* Class::Interfaces() {                                               \
    static const winkit::InterfaceEntry list[] = {                                                  \
        winkit::Interface<Class, Dual>(DualIid),                                                    \
        winkit::Interface<Class, Dual>(IID_IDispatch),                                              \
        AggregatedView::Inner<Class>(IID_IViewObjectEx),                                            \
        AggregatedView::Inner<Class>(IID_IViewObject2),                                             \
        AggregatedView::Inner<Class>(IID_IViewObject),                                              \
        AggregatedView::Inner<Class>(IID_IOleInPlaceObjectWindowless),                              \
        AggregatedView::Inner<Class>(IID_IOleInPlaceObject),                                        \
        AggregatedView::Inner<Class>(IID_IOleWindow),                                               \
        AggregatedView::Inner<Class>(IID_IOleInPlaceActiveObject),                                  \
        AggregatedView::Inner<Class>(IID_IOleControl),                                              \
        AggregatedView::Inner<Class>(IID_IOleObject),                                               \
        AggregatedView::Inner<Class>(IID_IPersistStreamInit),                                       \
        AggregatedView::Inner<Class>(IID_IPersist),                                                 \
        winkit::Interface<Class, IProvideClassInfo2>(IID_IProvideClassInfo2),                       \
        winkit::Interface<Class, IProvideClassInfo2>(IID_IProvideClassInfo),                        \
        winkit::Interface<Class, IConnectionPointContainer>(IID_IConnectionPointContainer),         \
        winkit::EndOfInterfaces()};                                                                 \
    return list;                                                                                    \
  }

// In each list the class answers for its dual interface, class information and connection points,
// while the control interfaces lead to the inner view. The macro keeps the three lists alike, so
// an interface added to it is added to all three views.
UI_INFO_VIEW_INTERFACES(CategoryInfoView, ICategoryInfoView, IID_ICategoryInfoView)
UI_INFO_VIEW_INTERFACES(AlbumInfoView, IAlbumInfoView, IID_IAlbumInfoView)
UI_INFO_VIEW_INTERFACES(PictureInfoView, IPictureInfoView, IID_IPictureInfoView)

#undef UI_INFO_VIEW_INTERFACES

// The category and album views re-fire Action only; the picture view also
// turns the page's right clicks into its own ContextMenu.
const winkit::EventSink<CategoryInfoView>::Entry CategoryInfoView::kInnerEvents[] = {
    {kActionEvent, &CategoryInfoView::OnInnerAction}};
// The count is written by hand beside the table; adding an entry above means raising it too.
const size_t CategoryInfoView::kInnerEventCount = 1;
const winkit::EventSink<AlbumInfoView>::Entry AlbumInfoView::kInnerEvents[] = {
    {kActionEvent, &AlbumInfoView::OnInnerAction}};
const size_t AlbumInfoView::kInnerEventCount = 1;
const winkit::EventSink<PictureInfoView>::Entry PictureInfoView::kInnerEvents[] = {
    {kActionEvent, &PictureInfoView::OnInnerAction}, {kContextMenuEvent, &PictureInfoView::OnInnerContextMenu}};
// Must match the two entries above: with 1, the ContextMenu entry would be left out.
const size_t PictureInfoView::kInnerEventCount = 2;

// ---- CategoryInfoView ----

STDMETHODIMP CategoryInfoView::get_category(ICategoryDispatch** out) {
  // Checked before the pointer, so a call from another thread gets this answer even when `out` is
  // null.
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // The temporary ComPtr takes its own reference and Detach passes it to the caller, who must
  // release it; the member keeps its own. Before any category is set the result is null with S_OK.
  if (!out) return E_POINTER;
  *out = winkit::ComPtr<ICategoryDispatch>(m_category).Detach();
  return S_OK;
}

STDMETHODIMP CategoryInfoView::put_category(ICategoryDispatch* value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // Stored before loading, so the property returns the new category even when LoadObject fails;
  // that failure is still reported to the caller.
  m_category = winkit::ComPtr<ICategoryDispatch>(value);
  return LoadObject(m_category.Get());
}

// ---- AlbumInfoView ----

STDMETHODIMP AlbumInfoView::get_album(IAlbumDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // As in get_category, the caller receives a reference of its own, or null when no album is set.
  if (!out) return E_POINTER;
  *out = winkit::ComPtr<IAlbumDispatch>(m_album).Detach();
  return S_OK;
}

STDMETHODIMP AlbumInfoView::put_album(IAlbumDispatch* value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // The assignment lets go of the album held before. A null value clears it, and null is then
  // passed on to LoadObject.
  m_album = winkit::ComPtr<IAlbumDispatch>(value);
  return LoadObject(m_album.Get());
}

// ---- PictureInfoView ----

STDMETHODIMP PictureInfoView::get_picture(IPictureDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = winkit::ComPtr<IPictureDispatch>(m_picture).Detach();
  return S_OK;
}

STDMETHODIMP PictureInfoView::put_picture(IPictureDispatch* value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  m_picture = winkit::ComPtr<IPictureDispatch>(value);
  // Records that a picture was set, even a null one. m_picture alone could not tell "set to null"
  // from "never set", and put_URL must tell them apart.
  m_pictureGiven = true;
  return LoadObject(m_picture.Get());
}

STDMETHODIMP PictureInfoView::get_AlbumPictureType(ULONG* out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = m_albumPictureType;
  return S_OK;
}

STDMETHODIMP PictureInfoView::put_AlbumPictureType(ULONG value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // Kept even if the page cannot take it now, because put_URL hands it over again to the next page
  // once a picture has been given. The result returned is that of the call into the page.
  m_albumPictureType = value;
  return HandPictureTypeToPage();
}

HRESULT PictureInfoView::HandPictureTypeToPage() {
  VARIANT argument;
  // Both fields in use are set by hand, and a VT_UI4 value owns no memory, so neither VariantInit
  // nor VariantClear is needed.
  argument.vt = VT_UI4;
  argument.ulVal = m_albumPictureType;
  return CallPage(L"func_set_album_picture_type", &argument, 1, nullptr);
}

STDMETHODIMP PictureInfoView::put_URL(BSTR value) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // If the address is refused, nothing is handed over, and the stored picture and type stay as
  // they were.
  HRESULT hr = PutUrl(value);
  if (FAILED(hr)) return hr;
  // A new page shows the picture set and the picture given before.
  if (m_pictureGiven) {
    // The type goes first, so the page has it when the picture arrives. Both results are dropped:
    // a page that cannot take them does not make setting the URL fail.
    HandPictureTypeToPage();
    LoadObject(m_picture.Get());
  }
  return S_OK;
}

HRESULT PictureInfoView::OnInnerContextMenu(DISPPARAMS* params) {
  // The page's event carries x, y and the element hit, in this order; each is tested for null
  // before use because an argument may be absent.
  const VARIANT* x = winkit::EventArgument(params, 0);
  const VARIANT* y = winkit::EventArgument(params, 1);
  const VARIANT* element = winkit::EventArgument(params, 2);
  // Only the page's element with the id "image" (case-sensitive) is the
  // picture image; the document itself or another element is not.
  bool onPictureImage = false;
  if (element && element->vt == VT_DISPATCH && element->pdispVal) {
    // The element must lead back to a node of the html engine and that node must be an element; if
    // either step gives null, the click counts as outside the image.
    html::Node* node = html::NodeFromDispatch(element->pdispVal);
    html::Element* hit = node ? node->AsElement() : nullptr;
    if (hit) {
      // The attribute comes back as a pointer that is tested first, so an element without an id is
      // simply not the image.
      const std::wstring* id = hit->Attribute(L"id");
      onPictureImage = id && *id == L"image";
    }
  }
  // The view's own event keeps the two coordinates but replaces the element with a yes or no, so
  // its sinks never receive an object of the page.
  VARIANT args[3];
  args[0].vt = VT_I4;
  // A missing coordinate, or one that is not VT_I4, is sent as 0 and does not stop the event.
  args[0].lVal = x && x->vt == VT_I4 ? x->lVal : 0;
  args[1].vt = VT_I4;
  args[1].lVal = y && y->vt == VT_I4 ? y->lVal : 0;
  args[2].vt = VT_BOOL;
  args[2].boolVal = onPictureImage ? VARIANT_TRUE : VARIANT_FALSE;
  // A sink may release the last outside reference to this view; without this one the object, and
  // m_events with it, could go while Fire is still running.
  winkit::ComPtr<IUnknown> alive(ControllingUnknown());  // kept while the sinks run
  m_events.Fire(kContextMenuEvent, args, 3);
  return S_OK;
}

}  // namespace ui
