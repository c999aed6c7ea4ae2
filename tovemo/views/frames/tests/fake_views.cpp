/*
 * Replaces the hosted info views, the thumbnail view and the operation runner with objects that
 * record what they are given. The factories create a fake and note it in file-level state, from
 * which tests fetch the newest one, inspect its puts or fire its events into the sink the program
 * attached. Those lists hold plain pointers without owning them, so destructors must take each
 * fake out again. The runner calls operations directly on the calling thread, or hands them to the
 * real progress dialog when no recorder was supplied.
 */
#include "fake_views.h"

#include "repository_fixture.h"
#include "view_operations.h"

namespace frames_test {
namespace {

std::vector<FakeViewRecord*> g_views;
// Pages from created views and from FakeShowPage share this history, in the order they were shown.
std::vector<UINT> g_pages;
FakeThumbnailView* g_lastThumbnails = nullptr;

// One object serves as the COM view the program drives and the record the test reads. It enters
// g_views on construction and leaves on destruction, so a listed pointer refers to a living view.
template <class I>
class FakeView : public I, public winkit::ConnectionPointContainerImpl, public FakeViewRecord {
 public:
  FakeView(tovemo::InfoViewKind k, const IID& iid, const IID& events)
      : FakeViewRecord(static_cast<IConnectionPointContainer*>(this), events), m_iid(iid) {
    kind = k;
    // Without this the program could not find the event connection point, and the Fire calls would
    // have no sink to reach.
    AddConnectionPoint(&m_events);
    g_views.push_back(this);
  }
  ~FakeView() override {
    for (auto it = g_views.begin(); it != g_views.end(); ++it) {
      if (*it == this) {
        g_views.erase(it);
        break;
      }
    }
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, m_iid)) {
      *out = static_cast<I*>(this);
    } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
      *out = static_cast<IConnectionPointContainer*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because m_refs is gone once the object deletes itself.
    LONG count = InterlockedDecrement(&m_refs);
    if (count == 0) delete this;
    return count;
  }
  // The members from here to put_RepositoryHost are stubs. They fail with E_NOTIMPL, so a caller
  // that comes to depend on one gets an error instead of a made-up value.
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP get_URL(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_URL(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_Repository(IRepositoryDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP put_Repository(IRepositoryDispatch*) override { return E_NOTIMPL; }
  STDMETHODIMP get_RepositoryHost(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_RepositoryHost(BSTR) override { return E_NOTIMPL; }

 protected:
  template <class D>
  HRESULT Get(REFIID iid, D** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // QueryInterface adds the reference the caller must release. With nothing put, the result is
    // S_FALSE and a null pointer, which still passes SUCCEEDED, so callers must check the pointer.
    return m_last ? m_last->QueryInterface(iid, reinterpret_cast<void**>(out)) : S_FALSE;
  }

 private:
  IID m_iid;
  // Starts at one: that reference passes to whoever receives the new view, without a further
  // AddRef.
  LONG m_refs = 1;
};

class FakeCategoryView final : public FakeView<ICategoryInfoView> {
 public:
  FakeCategoryView() : FakeView(tovemo::InfoViewKind::kCategory, IID_ICategoryInfoView, DIID__ICategoryInfoViewEvents) {}
  STDMETHODIMP get_category(ICategoryDispatch** out) override { return Get(IID_ICategoryDispatch, out); }
  STDMETHODIMP put_category(ICategoryDispatch* value) override {
    Put(value);
    return S_OK;
  }
};

class FakeAlbumView final : public FakeView<IAlbumInfoView> {
 public:
  FakeAlbumView() : FakeView(tovemo::InfoViewKind::kAlbum, IID_IAlbumInfoView, DIID__IAlbumInfoViewEvents) {}
  STDMETHODIMP get_album(IAlbumDispatch** out) override { return Get(IID_IAlbumDispatch, out); }
  STDMETHODIMP put_album(IAlbumDispatch* value) override {
    Put(value);
    return S_OK;
  }
};

class FakePictureView final : public FakeView<IPictureInfoView> {
 public:
  FakePictureView() : FakeView(tovemo::InfoViewKind::kPicture, IID_IPictureInfoView, DIID__IPictureInfoViewEvents) {}
  STDMETHODIMP get_AlbumPictureType(unsigned long* out) override {
    *out = pictureTypes.empty() ? 0 : pictureTypes.back();
    return S_OK;
  }
  STDMETHODIMP put_AlbumPictureType(unsigned long value) override {
    pictureTypes.push_back(value);
    return S_OK;
  }
  STDMETHODIMP get_picture(IPictureDispatch** out) override { return Get(IID_IPictureDispatch, out); }
  STDMETHODIMP put_picture(IPictureDispatch* value) override {
    Put(value);
    return S_OK;
  }
};

LRESULT CALLBACK ThumbnailProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window member is set only after CreateWindowExW returns, so messages sent during creation
  // skip the recording and get default handling.
  if (g_lastThumbnails && window == g_lastThumbnails->window) {
    if (message == WM_COMMAND) g_lastThumbnails->commands.push_back(LOWORD(wParam));
    if (message == tovemo::WM_ACTIVATEVIEW || message == tovemo::WM_DEACTIVATEVIEW) {
      g_lastThumbnails->events.push_back(message);
    }
    if (message == tovemo::WM_GETVIEWWINDOW) return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

FakeViewRecord::~FakeViewRecord() {
  if (m_last) m_last->Release();
}

void FakeViewRecord::Put(IDispatch* resource) {
  ++resourcePuts;
  // The new object is referenced before the old one is released. Putting the same object again
  // could otherwise destroy it if this held the last reference. A null put is counted too and
  // leaves m_last null.
  if (resource) resource->AddRef();
  if (m_last) m_last->Release();
  m_last = resource;
}

// Goes from the dispatch wrapper to the repository object behind it and asks for its id. The
// result is -1 when nothing was put, when the wrapper lacks IBaseDispatch, or when it has no
// handle.
int64_t FakeViewRecord::LastResourceId() const {
  if (!m_last) return -1;
  IBaseDispatch* base = nullptr;
  if (FAILED(m_last->QueryInterface(IID_IBaseDispatch, reinterpret_cast<void**>(&base)))) return -1;
  void* handle = nullptr;
  base->get_Handle(&handle);
  base->Release();
  if (!handle) return -1;
  repos::IResource* resource = static_cast<repos::IResource*>(handle);
  int64 id = -1;
  resource->GetId(&id);
  // The handle is treated as carrying its own reference, which is given back here once the id is
  // read.
  resource->Release();
  return id;
}

HRESULT FakeViewRecord::FireAction(long action, const VARIANT& argument) {
  VARIANT args[3];
  args[0].vt = VT_I4;
  args[0].lVal = action;
  // A shallow copy: a string inside still belongs to the caller, so args must not be cleared here.
  args[1] = argument;
  VariantInit(&args[2]);
  args[2].vt = VT_ERROR;
  // An error variant with this code is the usual COM way to say that an optional argument was left
  // out.
  args[2].scode = DISP_E_PARAMNOTFOUND;
  return m_events.Fire(0x1F6, args, 3);
}

HRESULT FakeViewRecord::FireContextMenu(long x, long y, bool onImage) {
  VARIANT args[3];
  args[0].vt = VT_I4;
  args[0].lVal = x;
  args[1].vt = VT_I4;
  args[1].lVal = y;
  args[2].vt = VT_BOOL;
  args[2].boolVal = onImage ? VARIANT_TRUE : VARIANT_FALSE;
  return m_events.Fire(0x1F7, args, 3);
}

FakeViewRecord* LastView(tovemo::InfoViewKind kind) {
  // Searched from the back, so the newest living view of the kind wins. The result is null when
  // there is none.
  for (auto it = g_views.rbegin(); it != g_views.rend(); ++it) {
    if ((*it)->kind == kind) return *it;
  }
  return nullptr;
}

void ForgetViews() {
  // Only the page history is emptied; views drop out of g_views by themselves when destroyed.
  g_pages.clear();
}

HRESULT MakeFakeInfoView(const tovemo::HostedViewRequest& request, HWND* host, IUnknown** view) {
  *host = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_WHITERECT, 0, 0, 10, 10, request.parent,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(request.id)), nullptr, nullptr);
  // Checked before a view is made, so a failure leaves no object behind and no page recorded.
  if (!*host) return E_FAIL;
  switch (request.kind) {
    case tovemo::InfoViewKind::kCategory:
      *view = static_cast<ICategoryInfoView*>(new FakeCategoryView);
      break;
    case tovemo::InfoViewKind::kAlbum:
      *view = static_cast<IAlbumInfoView*>(new FakeAlbumView);
      break;
    case tovemo::InfoViewKind::kPicture:
      *view = static_cast<IPictureInfoView*>(new FakePictureView);
      break;
  }
  g_pages.push_back(request.pageId);
  return S_OK;
}

std::vector<UINT>& ShownPages() {
  return g_pages;
}

HRESULT FakeShowPage(HWND, UINT pageId) {
  // Asking for the page already on top returns 1 and adds nothing. Showing 10004 twice returns 0,
  // then 1, and leaves one entry, provided another page was on top before.
  if (!g_pages.empty() && g_pages.back() == pageId) return 1;
  g_pages.push_back(pageId);
  return 0;
}

FakeThumbnailView::~FakeThumbnailView() {
  // A newer fake may have taken the slot already, and its pointer must stay.
  if (g_lastThumbnails == this) g_lastThumbnails = nullptr;
}

HWND FakeThumbnailView::CreateView(HWND parent, DWORD style) {
  static ATOM atom = 0;
  // A window class can be registered only once per process, so the atom is kept between calls. If
  // registration fails it stays zero and the next call tries again.
  if (!atom) {
    WNDCLASSW info = {};
    info.lpfnWndProc = ThumbnailProc;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = L"TovemoFramesTestThumbnails";
    info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    atom = RegisterClassW(&info);
  }
  window = CreateWindowExW(0, L"TovemoFramesTestThumbnails", nullptr, style, 0, 0, 10, 10, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  return window;
}

bool FakeThumbnailView::SetAlbum(repos::IAlbum* album) {
  int64 id = -1;
  // A null album is recorded as -1, so unbinding shows up in the list as well.
  if (album) album->GetId(&id);
  albums.push_back(id);
  return true;
}

std::unique_ptr<tovemo::AlbumTabView> MakeFakeThumbnails(tovemo::ProgramHost&) {
  auto view = std::make_unique<FakeThumbnailView>();
  // Noted before CreateView runs, since the window procedure finds its record through this
  // pointer. Ownership goes to the caller.
  g_lastThumbnails = view.get();
  return view;
}

FakeThumbnailView* LastThumbnails() {
  return g_lastThumbnails;
}

void RecordingOperations::RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) {
  // The owner is recorded before the run, so it is there even if Run does not return normally; the
  // result follows only on return.
  owners.push_back(owner);
  results.push_back(operation->Run(nullptr));
}

void RecordingOperations::RunCoverPictureDialog(repos::IAlbum* album, HWND owner) {
  owners.push_back(owner);
  // No dialog opens. The album's name is enough for a test to see which one was asked for.
  covers.push_back(NameOf(album));
}

void FakeViewServices::RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) {
  // The recorder is optional. Without one, a repository operation runs under the real progress
  // dialog, while a cover request below does nothing.
  if (m_operations) {
    m_operations->RunRepositoryOperation(operation, owner);
  } else {
    tovemo::RunUnderProgressDialog(m_host, operation, owner);
  }
}

void FakeViewServices::RunCoverPictureDialog(repos::IAlbum* album, HWND owner) {
  if (m_operations) m_operations->RunCoverPictureDialog(album, owner);
}

}  // namespace frames_test
