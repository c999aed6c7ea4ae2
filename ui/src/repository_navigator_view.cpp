/*
 * Puts a navigator around an inner aggregated view and keeps the selection and expand state that
 * the view's page reports. Control runs both ways: methods such as SelectCategory call functions
 * of the page's script, and the page calls back through RepositoryNavigatorViewUI, which updates
 * the state; a new selection also fires an event. Events of the inner view arrive through an event
 * sink and are fired again, the context menu with the type and id of the element it was opened on.
 * The IRepositoryNavigatorView methods work only on the user-interface thread.
 */
#include "repository_navigator_view.h"

#include <winkit/com_ptr.h>

#include <new>

#include "conversions.h"
#include "html/node.h"
#include "page_call.h"

namespace ui {

// ---- RepositoryNavigatorViewUI ----

const winkit::InterfaceEntry* RepositoryNavigatorViewUI::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<RepositoryNavigatorViewUI, IRepositoryNavigatorViewUI>(IID_IRepositoryNavigatorViewUI),
      winkit::Interface<RepositoryNavigatorViewUI, IRepositoryNavigatorViewUI>(IID_IDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

RepositoryNavigatorViewUI* RepositoryNavigatorViewUI::Create() {
  auto* object = new (std::nothrow) winkit::ComObject<RepositoryNavigatorViewUI>();
  if (!object) return nullptr;
  object->AddRef();
  return object;
}

STDMETHODIMP RepositoryNavigatorViewUI::notifySelChange(RepositorySelectionTypeEnum type, VARIANT id) {
  // The page can hold this object longer than the navigator lives. FinalRelease clears the owner,
  // so a late call gets S_FALSE instead of reaching a dead object.
  if (!m_owner) return S_FALSE;
  m_owner->UpdateSelection(type, id);
  return S_OK;
}

STDMETHODIMP RepositoryNavigatorViewUI::notifyExpandStatus(LONG status) {
  if (!m_owner) return S_FALSE;
  m_owner->SetExpandStatus(status);
  return S_OK;
}

// ---- RepositoryNavigatorView ----

const winkit::EventSink<RepositoryNavigatorView>::Entry RepositoryNavigatorView::kInnerEvents[] = {
    {kActionEvent, &RepositoryNavigatorView::OnInnerAction},
    {kContextMenuEvent, &RepositoryNavigatorView::OnInnerContextMenu}};

// The view, in-place, control and persistence interfaces are answered by the inner object, while
// IDispatch, class information and connection points are the navigator's own. A container
// therefore draws and activates the inner view but scripts the navigator.
const winkit::InterfaceEntry* RepositoryNavigatorView::Interfaces() {
  typedef RepositoryNavigatorView Self;
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<Self, IRepositoryNavigatorView>(IID_IRepositoryNavigatorView),
      winkit::Interface<Self, IRepositoryNavigatorView>(IID_IDispatch),
      AggregatedView::Inner<Self>(IID_IViewObjectEx),
      AggregatedView::Inner<Self>(IID_IViewObject2),
      AggregatedView::Inner<Self>(IID_IViewObject),
      AggregatedView::Inner<Self>(IID_IOleInPlaceObjectWindowless),
      AggregatedView::Inner<Self>(IID_IOleInPlaceObject),
      AggregatedView::Inner<Self>(IID_IOleWindow),
      AggregatedView::Inner<Self>(IID_IOleInPlaceActiveObject),
      AggregatedView::Inner<Self>(IID_IOleControl),
      AggregatedView::Inner<Self>(IID_IOleObject),
      AggregatedView::Inner<Self>(IID_IPersistStreamInit),
      AggregatedView::Inner<Self>(IID_IPersist),
      winkit::Interface<Self, IProvideClassInfo2>(IID_IProvideClassInfo2),
      winkit::Interface<Self, IProvideClassInfo2>(IID_IProvideClassInfo),
      winkit::Interface<Self, IConnectionPointContainer>(IID_IConnectionPointContainer),
      winkit::EndOfInterfaces()};
  return list;
}

// The creating thread's id is kept for the thread checks. The last argument of the sink is the
// number of entries in kInnerEvents and must change with that table.
RepositoryNavigatorView::RepositoryNavigatorView()
    : m_thread(GetCurrentThreadId()),
      m_events(this, DIID__IRepositoryNavigatorViewEvents),
      m_innerSink(this, DIID__IRepositoryViewEvents, kInnerEvents, 2) {
  AddConnectionPoint(&m_events);
}

RepositoryNavigatorView::~RepositoryNavigatorView() { m_events.ReleaseSinks(); }

HRESULT RepositoryNavigatorView::FinalConstruct() {
  // The inner object comes first, since the page's callback object is handed to it below. It gets
  // the navigator's controlling unknown so that both share one identity.
  HRESULT hr = CreateInner(ControllingUnknown());
  if (FAILED(hr)) return hr;
  m_ui = winkit::ComPtr<RepositoryNavigatorViewUI>::Adopt(RepositoryNavigatorViewUI::Create());
  if (!m_ui) return E_OUTOFMEMORY;
  // The owner is set before the view gets the object, so the first call from the page already
  // finds the navigator.
  m_ui->SetOwner(this);
  winkit::ComPtr<IRepositoryView> view = InnerView();
  if (!view) return E_NOINTERFACE;
  hr = view->put_ExternalDispatch(static_cast<IRepositoryNavigatorViewUI*>(m_ui.Get()));
  if (FAILED(hr)) return hr;
  m_innerSink.Advise(m_inner.Get());  // without it the page still works
  return S_OK;
}

void RepositoryNavigatorView::FinalRelease() {
  // Late calls from a page still running reach no navigator.
  if (m_ui) {
    m_ui->SetOwner(nullptr);
    m_ui.Reset();
  }
  // The sink is disconnected while the inner view it was connected to is still held.
  m_innerSink.Unadvise();
  ReleaseInner();
}

// The selection state is kept without a lock, so here and in the methods below a call from another
// thread is turned away before it reads or writes anything.
STDMETHODIMP RepositoryNavigatorView::get_URL(BSTR* out) { return OnUiThread() ? GetUrl(out) : RPC_E_WRONG_THREAD; }
STDMETHODIMP RepositoryNavigatorView::put_URL(BSTR value) {
  return OnUiThread() ? PutUrl(value) : RPC_E_WRONG_THREAD;
}
STDMETHODIMP RepositoryNavigatorView::get_Repository(IRepositoryDispatch** out) {
  return OnUiThread() ? GetRepository(out) : RPC_E_WRONG_THREAD;
}
STDMETHODIMP RepositoryNavigatorView::put_Repository(IRepositoryDispatch* value) {
  return OnUiThread() ? PutRepository(value) : RPC_E_WRONG_THREAD;
}
STDMETHODIMP RepositoryNavigatorView::get_RepositoryHost(BSTR* out) {
  return OnUiThread() ? GetRepositoryHost(out) : RPC_E_WRONG_THREAD;
}
STDMETHODIMP RepositoryNavigatorView::put_RepositoryHost(BSTR value) {
  return OnUiThread() ? PutRepositoryHost(value) : RPC_E_WRONG_THREAD;
}

STDMETHODIMP RepositoryNavigatorView::Load() {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  VARIANT empty;
  VariantInit(&empty);
  return LoadIntoPage(empty);
}

STDMETHODIMP RepositoryNavigatorView::get_SelectionType(RepositorySelectionTypeEnum* out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = m_selectionType;
  return S_OK;
}

STDMETHODIMP RepositoryNavigatorView::get_CurrentCategoryId(LONGLONG* out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = m_currentCategoryId;
  return S_OK;
}

STDMETHODIMP RepositoryNavigatorView::get_CurrentAlbumId(LONGLONG* out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = m_currentAlbumId;
  return S_OK;
}

STDMETHODIMP RepositoryNavigatorView::get_ExpandStatus(LONG* out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!out) return E_POINTER;
  *out = m_expandStatus;
  return S_OK;
}

template <class I>
HRESULT RepositoryNavigatorView::CurrentResource(LONGLONG id, bool album, REFIID iid, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  winkit::ComPtr<IRepositoryDispatch> repository;
  HRESULT hr = GetRepository(repository.Receive());
  if (FAILED(hr)) return hr;
  // An id of -1 stands for nothing selected, so there is nothing to look up.
  if (!repository || id < 0) return S_FALSE;
  VARIANT key;
  key.vt = VT_I8;
  key.llVal = id;
  winkit::ComPtr<IDispatch> resource;
  hr = album ? repository->get_album(key, resource.Receive()) : repository->get_category(key, resource.Receive());
  repository.Reset();
  if (FAILED(hr)) return hr;
  // A getter can succeed with no object, and that is passed on as S_FALSE.
  if (!resource) return S_FALSE;
  return resource->QueryInterface(iid, reinterpret_cast<void**>(out));
}

STDMETHODIMP RepositoryNavigatorView::get_CurrentCategory(ICategoryDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return CurrentResource(m_currentCategoryId, false, IID_ICategoryDispatch, out);
}

STDMETHODIMP RepositoryNavigatorView::get_CurrentAlbum(IAlbumDispatch** out) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return CurrentResource(m_currentAlbumId, true, IID_IAlbumDispatch, out);
}

HRESULT RepositoryNavigatorView::CallWithId(const wchar_t* name, LONGLONG id, const VARIANT* extra, VARIANT* result) {
  winkit::ComPtr<IDispatch> script = PageScript();
  if (!script) return S_FALSE;
  VARIANT args[2];
  HRESULT hr = IdToVariant(id, &args[0]);
  if (SUCCEEDED(hr)) {
    UINT count = 1;
    // The second argument is a plain copy that borrows what the caller's VARIANT holds, so only
    // args[0], made here, is cleared.
    if (extra) args[count++] = *extra;
    hr = CallPageFunction(script.Get(), name, args, count, result);
    VariantClear(&args[0]);
  }
  return hr;
}

STDMETHODIMP RepositoryNavigatorView::SelectCategory(LONGLONG id) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // A negative id stands for no selection and is not sent to the page.
  if (id < 0) return S_FALSE;
  return CallWithId(L"func_select_category", id, nullptr, nullptr);
}

STDMETHODIMP RepositoryNavigatorView::SelectAlbum(LONGLONG id) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (id < 0) return S_FALSE;
  return CallWithId(L"func_select_album", id, nullptr, nullptr);
}

STDMETHODIMP RepositoryNavigatorView::Rename() {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return CallPage(L"func_rename", nullptr, 0, nullptr);
}

STDMETHODIMP RepositoryNavigatorView::IsCategoryExpanded(LONGLONG id, VARIANT_BOOL* expanded) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!expanded) return E_POINTER;
  *expanded = VARIANT_FALSE;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = CallWithId(L"func_is_category_expanded", id, nullptr, &result);
  // S_FALSE, as when there is no page script, also ends here, with the answer left at
  // VARIANT_FALSE.
  if (hr != S_OK) {
    VariantClear(&result);
    return hr;
  }
  // The page may answer with another type than a Boolean, so the result is converted in place: the
  // number 1 becomes VARIANT_TRUE.
  hr = VariantChangeType(&result, &result, 0, VT_BOOL);
  if (SUCCEEDED(hr)) *expanded = result.boolVal ? VARIANT_TRUE : VARIANT_FALSE;
  VariantClear(&result);
  return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP RepositoryNavigatorView::ExpandCategory(LONGLONG id, VARIANT_BOOL expand) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  VARIANT flag;
  flag.vt = VT_BOOL;
  // A nonzero value is normalized to VARIANT_TRUE, so a caller's 1 is passed on as -1.
  flag.boolVal = expand ? VARIANT_TRUE : VARIANT_FALSE;
  return CallWithId(L"func_expand_category", id, &flag, nullptr);
}

STDMETHODIMP RepositoryNavigatorView::ExpandAllCategories(VARIANT_BOOL expand) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  VARIANT flag;
  flag.vt = VT_BOOL;
  flag.boolVal = expand ? VARIANT_TRUE : VARIANT_FALSE;
  return CallPage(L"func_expand_all_categories", &flag, 1, nullptr);
}

// Keeps at most one of the two ids set: the one not selected becomes -1. The fields are updated
// before the event fires, so a sink that reads them back sees the new selection. For a category
// with id 7 they become 7, -1 and _RepositorySelection_Category. An id that does not convert, or
// an unknown type, fires nothing.
void RepositoryNavigatorView::UpdateSelection(RepositorySelectionTypeEnum type, const VARIANT& id) {
  switch (type) {
    case _RepositorySelection_None:
      m_currentCategoryId = -1;
      m_currentAlbumId = -1;
      m_selectionType = _RepositorySelection_None;
      break;
    case _RepositorySelection_Category:
      if (FAILED(VariantToId(id, &m_currentCategoryId))) return;
      m_currentAlbumId = -1;
      m_selectionType = _RepositorySelection_Category;
      break;
    case _RepositorySelection_Album:
      if (FAILED(VariantToId(id, &m_currentAlbumId))) return;
      m_currentCategoryId = -1;
      m_selectionType = _RepositorySelection_Album;
      break;
    default:
      return;
  }
  winkit::ComPtr<IUnknown> alive(ControllingUnknown());  // kept while the sinks run
  m_events.Fire(kSelChangeEvent);
}

HRESULT RepositoryNavigatorView::OnInnerAction(DISPPARAMS* params) {
  return RefireAction(m_events, ControllingUnknown(), params);
}

void RepositoryNavigatorView::FireContextMenu(LONG x, LONG y, LONG type, LONGLONG id) {
  VARIANT args[4];
  args[0].vt = VT_I4;
  args[0].lVal = x;
  args[1].vt = VT_I4;
  args[1].lVal = y;
  args[2].vt = VT_I4;
  args[2].lVal = type;
  args[3].vt = VT_I8;
  args[3].llVal = id;
  winkit::ComPtr<IUnknown> alive(ControllingUnknown());  // kept while the sinks run
  m_events.Fire(kContextMenuEvent, args, 4);
}

// Asks the page, through the named function, for the id behind an element. S_OK means the page
// answered with a string; a successful call with another answer becomes S_FALSE, which lets
// OnInnerContextMenu try its next question. A failed call keeps its error code.
HRESULT RepositoryNavigatorView::AskElementId(const wchar_t* name, IDispatch* element, LONGLONG* id) {
  *id = -1;
  VARIANT argument;
  argument.vt = VT_DISPATCH;
  argument.pdispVal = element;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = CallPage(name, &argument, 1, &result);
  if (hr == S_OK && result.vt == VT_BSTR) {
    VariantToId(result, id);
  } else if (SUCCEEDED(hr)) {
    hr = S_FALSE;
  }
  VariantClear(&result);
  return hr;
}

HRESULT RepositoryNavigatorView::OnInnerContextMenu(DISPPARAMS* params) {
  const VARIANT* xv = winkit::EventArgument(params, 0);
  const VARIANT* yv = winkit::EventArgument(params, 1);
  const VARIANT* ev = winkit::EventArgument(params, 2);
  // A missing coordinate, or one that is not VT_I4, counts as 0.
  LONG x = xv && xv->vt == VT_I4 ? xv->lVal : 0;
  LONG y = yv && yv->vt == VT_I4 ? yv->lVal : 0;
  if (!PageScript()) {
    FireContextMenu(x, y, _RepositorySelection_None, -1);
    return S_OK;
  }
  // An element of the page, not the document itself.
  IDispatch* element = ev && ev->vt == VT_DISPATCH ? ev->pdispVal : nullptr;
  html::Node* node = html::NodeFromDispatch(element);
  if (!node || !node->AsElement()) {
    FireContextMenu(x, y, _RepositorySelection_None, -1);
    return S_OK;
  }
  // The scripts called below can change the page, so the element is held until they are done.
  winkit::ComPtr<IDispatch> held(element);
  LONGLONG id = -1;
  // The album question comes first, and the category one follows only if it gave no string. A
  // string with a negative id ends the search: the menu then fires with _RepositorySelection_None
  // and -1.
  if (AskElementId(L"func_get_album_id", element, &id) == S_OK) {
    if (id >= 0) {
      // The page is told to select the item before the menu event fires. For album id 12 this is
      // SelectAlbum(12), then an event with _RepositorySelection_Album and 12.
      SelectAlbum(id);
      FireContextMenu(x, y, _RepositorySelection_Album, id);
    } else {
      FireContextMenu(x, y, _RepositorySelection_None, -1);
    }
  } else if (AskElementId(L"func_get_category_id", element, &id) == S_OK) {
    if (id >= 0) {
      SelectCategory(id);
      FireContextMenu(x, y, _RepositorySelection_Category, id);
    } else {
      FireContextMenu(x, y, _RepositorySelection_None, -1);
    }
  } else {
    FireContextMenu(x, y, _RepositorySelection_None, -1);
  }
  return S_OK;
}

}  // namespace ui
