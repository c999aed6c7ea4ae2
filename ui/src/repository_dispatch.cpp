/*
 * Gives automation callers one attached repository: its identity, its counts, and its categories,
 * albums and pictures as pooled wrappers. Most getters hand the repository pointer and one of its
 * methods to shared helpers. Changes take another path: the listener posts a delta to the hidden
 * window, OnWindowMessage passes it to OnRepositoryChange, and that fires it to the advised sinks.
 * The listener and window are made in FinalConstruct, before put_Handle attaches a repository, and
 * FinalRelease undoes the chain from the repository end.
 */
#include "repository_dispatch.h"

#include "album_dispatch.h"
#include "category_dispatch.h"
#include "delta_dispatches.h"
#include "kel/interface_ptr.h"
#include "kelaux/version.h"
#include "picture_dispatch.h"
#include "repository_listener.h"
#include "winkit/com_ptr.h"

namespace ui {

namespace {

constexpr DISPID kRepositoryChangeDispid = 0x1F5;
const char kVersionContractId[] = "@kel/version;1";

// The resource of one ID as a pooled wrapper of class T, with nothing
// attached when the repository does not hold that ID.
template <class T, class X>
HRESULT GetById(repos::IRepository* repository, const VARIANT& value,
                OutsideMethod<repos::IRepository, int64, X**> get, IDispatch** out) {
  // Any result but S_OK ends the call here, S_FALSE included, so the lines below use the
  // repository without a test of their own.
  HRESULT hr = BeginGet<IDispatch*>(out, nullptr, repository);
  if (hr != S_OK) return hr;
  int64 id;
  hr = VariantToId(value, &id);
  if (FAILED(hr)) return hr;
  kelcore::InterfacePtr<X> resource;
  qvresult rv = (repository->*get)(id, resource.Receive());
  if (KEL_FAILED(rv)) return rv;
  return MakePooled<T>(resource.Get(), out);
}

}  // namespace

// IDispatch and IBaseDispatch are answered with the IRepositoryDispatch pointer, and
// IProvideClassInfo with the IProvideClassInfo2 one, since a derived interface starts with the
// methods of its base.
const winkit::InterfaceEntry* RepositoryDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<RepositoryDispatch, IRepositoryDispatch>(IID_IRepositoryDispatch),
      winkit::Interface<RepositoryDispatch, IRepositoryDispatch>(IID_IDispatch),
      winkit::Interface<RepositoryDispatch, IRepositoryDispatch>(IID_IBaseDispatch),
      winkit::Interface<RepositoryDispatch, ISupportErrorInfo>(IID_ISupportErrorInfo),
      winkit::Interface<RepositoryDispatch, IProvideClassInfo2>(IID_IProvideClassInfo2),
      winkit::Interface<RepositoryDispatch, IProvideClassInfo2>(IID_IProvideClassInfo),
      winkit::Interface<RepositoryDispatch, IConnectionPointContainer>(IID_IConnectionPointContainer),
      winkit::EndOfInterfaces()};
  return list;
}

RepositoryDispatch::RepositoryDispatch() : m_events(this, DIID__IRepositoryDispatchEvents) {
  AddConnectionPoint(&m_events);
}

HRESULT RepositoryDispatch::FinalConstruct() {
  // Create returns an object that already has one reference, so Adopt takes it over without adding
  // another. The window comes next and Open last, because the listener can post only once it knows
  // a window.
  m_listener = kelcore::InterfacePtr<RepositoryListener>::Adopt(RepositoryListener::Create());
  if (!m_listener) return E_OUTOFMEMORY;
  HRESULT hr = CreateMessageWindow(L"TovemoRepositoryMessageWindow", this, &m_window);
  if (FAILED(hr)) return hr;
  m_listener->Open(m_window);
  return S_OK;
}

// The repository stops calling the listener, the listener stops posting
// and drops what is queued, and only then does the window go.
void RepositoryDispatch::FinalRelease() {
  if (m_repository && m_listener) m_repository->RemoveListener(m_listener.Get());
  // Close clears the listener's window, so a change message still in the queue is refused by Take
  // and OnRepositoryChange ignores it.
  if (m_listener) m_listener->Close();
  if (m_window) DestroyWindow(m_window);
  m_window = nullptr;
  m_events.ReleaseSinks();
  m_repository.Reset();
  m_listener.Reset();
}

// The temporary pointer holds its own reference to the repository, and Detach hands that reference
// to the caller, who must release it.
STDMETHODIMP RepositoryDispatch::get_Handle(void** out) {
  HRESULT hr = BeginGet<void*>(out, nullptr, m_repository.Get());
  if (hr != S_OK) return hr;
  *out = kelcore::InterfacePtr<repos::IRepository>(m_repository).Detach();
  return S_OK;
}

// Attaching moves the listener to the new repository; a repository that
// refuses it is not kept.
STDMETHODIMP RepositoryDispatch::put_Handle(void* value) {
  repos::IRepository* repository = static_cast<repos::IRepository*>(value);
  // The same pointer again, or null when nothing is attached, changes nothing, so the listener is
  // not registered twice with one repository.
  if (repository == m_repository.Get()) return S_OK;
  if (m_repository) m_repository->RemoveListener(m_listener.Get());
  m_repository = kelcore::InterfacePtr<repos::IRepository>(repository);
  if (!repository) return S_OK;
  qvresult rv = repository->AddListener(m_listener.Get());
  if (KEL_FAILED(rv)) {
    // The earlier repository was already let go above, so a refusal leaves this object with none
    // rather than with the old one.
    m_repository.Reset();
    return rv;
  }
  return S_OK;
}

STDMETHODIMP RepositoryDispatch::get_id(BSTR* out) { return GetText(m_repository.Get(), &repos::IRepository::GetId, out); }

STDMETHODIMP RepositoryDispatch::get_version(ULONG* out) {
  return GetNumber<ULONG>(m_repository.Get(), &repos::IRepository::GetVersion, out);
}

// The version word as text through the framework's version object; S_FALSE
// and null without a framework or a version class.
STDMETHODIMP RepositoryDispatch::get_versionString(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ULONG word = 0;
  HRESULT hr = get_version(&word);
  if (hr != S_OK) return hr;
  kelcore::InterfacePtr<qvIComponentManager> components;
  // The call may succeed and still give no object, so the pointer is tested along with the result,
  // here and for the version below.
  if (KEL_FAILED(KEL_GetComponents(components.Receive())) || !components.Get()) return S_FALSE;
  kelcore::InterfacePtr<IVersion> version;
  if (KEL_FAILED(components->CreateInstanceByContractID(kVersionContractId, nullptr, IVersion::kIID,
                                                        version.ReceiveVoid())) ||
      !version.Get()) {
    return S_FALSE;
  }
  qvresult rv = version->SetValue(word);
  if (KEL_FAILED(rv)) return rv;
  Utf8String text;
  rv = version->Format('.', text.Ptr());
  if (KEL_FAILED(rv)) return rv;
  return BstrFromUtf8(text.Get(), out);
}

STDMETHODIMP RepositoryDispatch::get_mainCategory(IDispatch** out) {
  return GetWrapped<CategoryDispatch>(m_repository.Get(), &repos::IRepository::GetMainCategory, out);
}

STDMETHODIMP RepositoryDispatch::get_category(VARIANT id, IDispatch** out) {
  return GetById<CategoryDispatch>(m_repository.Get(), id, &repos::IRepository::GetCategory, out);
}

STDMETHODIMP RepositoryDispatch::get_album(VARIANT id, IDispatch** out) {
  return GetById<AlbumDispatch>(m_repository.Get(), id, &repos::IRepository::GetAlbum, out);
}

STDMETHODIMP RepositoryDispatch::get_picture(VARIANT id, IDispatch** out) {
  return GetById<PictureDispatch>(m_repository.Get(), id, &repos::IRepository::GetPicture, out);
}

// Every category counts, and the main one, which the repository does not list.
STDMETHODIMP RepositoryDispatch::get_categoryCount(ULONG* out) {
  HRESULT hr = BeginGet<ULONG>(out, 0, m_repository.Get());
  if (hr != S_OK) return hr;
  uint32 count = 0;
  qvresult rv = m_repository->GetCategoryCount(repos::kAuthorizeAny, &count);
  if (KEL_FAILED(rv)) return rv;
  // The addition would wrap, as 0xFFFFFFFF + 1 is 0 in 32 bits, so that count is reported as an
  // overflow. In the plain case 4 listed categories give 5.
  if (count == 0xFFFFFFFFu) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  *out = count + 1;
  return S_OK;
}

// The main category first, then every other one.
STDMETHODIMP RepositoryDispatch::get_categories(VARIANT* out) {
  if (!out) return E_POINTER;
  HRESULT hr = VariantClear(out);
  if (FAILED(hr)) return hr;
  if (!m_repository) return S_FALSE;
  OutsideList<repos::ICategory> list;
  if (KEL_FAILED(m_repository->GetCategories(repos::kAuthorizeAny, list.CountOut(), list.ArrayOut()))) {
    return EmptyVariantArray(out);
  }
  SAFEARRAY* array;
  // The count is widened to 64 bits before the one is added, so it cannot wrap. With 3 listed
  // categories the array has 4 elements: index 0 for the main one, 1 to 3 for the others.
  if (FAILED(CreateVariantArray(uint64(list.Count()) + 1, &array))) return EmptyVariantArray(out);
  kelcore::InterfacePtr<repos::ICategory> main;
  winkit::ComPtr<IDispatch> mainWrapper;
  if (KEL_FAILED(m_repository->GetMainCategory(main.Receive())) ||
      FAILED(MakePooled<CategoryDispatch>(main.Get(), mainWrapper.Receive()))) {
    SafeArrayDestroy(array);
    return EmptyVariantArray(out);
  }
  VARIANT* elements = nullptr;
  if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&elements)))) {
    SafeArrayDestroy(array);
    return EmptyVariantArray(out);
  }
  V_VT(&elements[0]) = VT_DISPATCH;
  // Detach moves the wrapper's reference into the element; from then on destroying the array
  // releases it.
  V_DISPATCH(&elements[0]) = mainWrapper.Detach();
  // The lock has to end here: a locked SAFEARRAY cannot be destroyed, and the caller will free
  // this one through VariantClear.
  SafeArrayUnaccessData(array);
  FillWrappers<CategoryDispatch>(list, array, 1);
  V_VT(out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(out) = array;
  return S_OK;
}

STDMETHODIMP RepositoryDispatch::get_albumCount(ULONG* out) {
  return GetNumber<ULONG>(m_repository.Get(), &repos::IRepository::GetAlbumCount, out);
}

STDMETHODIMP RepositoryDispatch::get_albums(VARIANT* out) {
  return GetList<AlbumDispatch>(m_repository.Get(), &repos::IRepository::GetAlbums, out);
}

LRESULT RepositoryDispatch::OnWindowMessage(UINT message, WPARAM, LPARAM lParam, bool* handled) {
  if (message != WM_REPOSITORYCHANGE) return 0;
  *handled = true;
  OnRepositoryChange(lParam);
  return 0;
}

// Only a delta the listener posted is fired: any other lParam, from any
// sender, is no pointer to follow.
void RepositoryDispatch::OnRepositoryChange(LPARAM lParam) {
  // Take matches the value against what was posted and not yet taken, so it must succeed before
  // the cast below treats the value as a pointer.
  if (!lParam || !m_listener || !m_listener->Take(lParam)) return;
  // The posted delta carries the reference the listener took.
  auto delta =
      kelcore::InterfacePtr<repos::IRepositoryDelta>::Adopt(reinterpret_cast<repos::IRepositoryDelta*>(lParam));
  // A sink may drop the last reference of this object while it runs.
  winkit::ComPtr<IRepositoryDispatch> self(this);
  winkit::ComPtr<IDispatch> wrapper;
  // If no wrapper can be made the event is dropped, and the delta's reference still goes with its
  // smart pointer.
  if (SUCCEEDED(MakePooled<RepositoryDeltaDispatch>(delta.Get(), wrapper.Receive()))) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_DISPATCH;
    // The argument borrows the wrapper's reference, so it is not cleared after the call; the
    // wrapper pointer releases it.
    V_DISPATCH(&argument) = wrapper.Get();
    m_events.Fire(kRepositoryChangeDispid, &argument, 1);
  }
}

}  // namespace ui
