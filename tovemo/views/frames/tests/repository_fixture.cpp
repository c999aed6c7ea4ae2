/*
 * Builds the repository a view test runs against and queues the changes it reports until the test
 * collects them. The SeededRepository constructor opens the repository, registers the recorder,
 * makes the category, the pictures and the album in that order, then empties the queue so a test
 * starts without old change sets. Change sets enter through OnRepositoryChange and leave through
 * Next, with a mutex around the queue they share. Ready() stays false when the repository, the
 * category or the album could not be made.
 */
#include "repository_fixture.h"

#include <gtest/gtest.h>

#include "frames_test_support.h"
#include "kelaux/path.h"

namespace frames_test {
namespace {

template <class I>
kelcore::InterfacePtr<I> CreateComponent(const qvID& cid) {
  kelcore::InterfacePtr<qvIComponentManager> components;
  kelcore::InterfacePtr<I> object;
  if (KEL_FAILED(KEL_GetComponents(components.Receive()))) return object;
  // Failure is reported as a null pointer, so callers test the pointer and see no result code.
  if (KEL_FAILED(components->CreateInstance(cid, nullptr, I::kIID, object.ReceiveVoid()))) object.Reset();
  return object;
}

}  // namespace

// Success adds no reference: AddRef and Release return constants, so the recorder lives exactly as
// long as the object that holds it.
qvresult ChangeRecorder::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != repos::IRepositoryListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  *out = static_cast<repos::IRepositoryListener*>(this);
  return KEL_OK;
}

qvresult ChangeRecorder::OnRepositoryChange(repos::IRepositoryDelta* delta) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_deltas.push_back(kelcore::InterfacePtr<repos::IRepositoryDelta>(delta));
  return KEL_OK;
}

// Takes the oldest change set off the queue by polling. The queue is looked at before the clock,
// so even a timeout of 0 returns a change set that is already waiting.
kelcore::InterfacePtr<repos::IRepositoryDelta> ChangeRecorder::Next(DWORD timeout) {
  DWORD start = GetTickCount();
  for (;;) {
    {
      // The inner block releases the lock before the pump and the sleep; holding it there would
      // block OnRepositoryChange, and nothing could arrive.
      std::lock_guard<std::mutex> hold(m_lock);
      if (!m_deltas.empty()) {
        kelcore::InterfacePtr<repos::IRepositoryDelta> next = m_deltas.front();
        m_deltas.erase(m_deltas.begin());
        return next;
      }
    }
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
    if (GetTickCount() - start > timeout) return kelcore::InterfacePtr<repos::IRepositoryDelta>();
    testsupport::PumpPending(10);
    Sleep(10);
  }
}

// The change set that ends the wait is dropped, so a test that needs its contents calls Next
// instead. Later ones stay queued.
bool ChangeRecorder::Settle(DWORD timeout) {
  bool came = static_cast<bool>(Next(timeout));
  testsupport::PumpPending(100);
  Sleep(100);
  testsupport::PumpPending(200);
  return came;
}

void ChangeRecorder::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_deltas.clear();
}

Text::Text(const std::string& value) {
  KEL_StringAlloc(&m_container, value.data(), uint32(value.size()), 0);
}

Text::~Text() {
  KEL_StringFree(&m_container);
}

std::string Utf8(const std::wstring& text) {
  // A length of -1 makes the size include the terminator: "abc" gives 4, and the final resize cuts
  // it to 3. A failed conversion gives 0, which is raised to 1 so that the resize leaves an empty
  // string.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], int(out.size()), nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

std::string NameOf(repos::IResource* resource) {
  qvStringContainer name;
  // Allocated before the test of the resource, so the free below is valid on every path; a null
  // resource or a failed GetName yields an empty string.
  KEL_StringAlloc(&name, "", 0, 0);
  std::string text;
  if (resource && KEL_SUCCEEDED(resource->GetName(&name))) {
    const char* data = nullptr;
    uint32 length = KEL_StringGetConstantData(&name, &data, nullptr);
    text.assign(data ? data : "", length);
  }
  KEL_StringFree(&name);
  return text;
}

kelcore::InterfacePtr<IPath> PathOf(const std::wstring& folder) {
  kelcore::InterfacePtr<IPathService> paths;
  kelcore::InterfacePtr<qvIServiceManager> services;
  kelcore::InterfacePtr<IPath> location;
  if (KEL_FAILED(KEL_GetServices(services.Receive()))) return location;
  if (KEL_FAILED(services->GetServiceByContractID(KEL_PATH_SERVICE_CONTRACTID, IPathService::kIID, paths.ReceiveVoid()))) {
    return location;
  }
  Text text(Utf8(folder));
  if (KEL_FAILED(paths->CreateFromString(text.Get(), location.Receive()))) location.Reset();
  return location;
}

SeededRepository::SeededRepository(int pictures, const std::string& albumName) {
  m_repository = CreateComponent<repos::IRepository>(repos::kRepositoryCid);
  if (!m_repository) return;
  kelcore::InterfacePtr<qvILocalFile> profile;
  qvWStringContainer path;
  KEL_WStringAlloc(&path, m_profile.Path().c_str(), KEL_STRING_MEASURE, 0);
  qvresult rv = KEL_NewFile(&path, 0, profile.Receive());
  KEL_WStringFree(&path);
  if (KEL_FAILED(rv) || KEL_FAILED(m_repository->Open(profile.Get(), 0, 0))) return;
  // Registered before anything is created, so the set-up's own changes are recorded and can be
  // drained at the end.
  m_repository->AddListener(&m_changes);

  auto categoryInfo = CreateComponent<repos::ICategoryInfo>(repos::kCategoryInfoCid);
  if (!categoryInfo) return;
  Text name("Holidays");
  categoryInfo->SetName(name.Get());
  categoryInfo->SetAuthorizeMethod(repos::kAuthorizePublic);
  if (KEL_FAILED(m_repository->CreateCategory(categoryInfo.Get(), nullptr, m_category.Receive()))) return;

  static const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 80, 200), RGB(220, 180, 40),
                                     RGB(140, 60, 160), RGB(30, 150, 150)};
  for (int i = 0; i < pictures; ++i) {
    wchar_t file[32];
    wsprintfW(file, L"\\p%02d.bmp", i);
    // Widths cycle through 48, 56 and 64 and colours through six, so picture 7 is 56 wide in the
    // second colour. The files are written before the album over their folder is created.
    EXPECT_TRUE(testsupport::WriteBmp(m_pictures.Path() + file, 48 + (i % 3) * 8, 40, colours[i % 6]));
  }
  m_album = CreateAlbum(m_pictures.Path(), albumName);
  m_ready = m_album && m_category;
  // What the set-up committed arrives on the notifier thread: wait until it is quiet.
  while (m_changes.Next(800)) {
  }
}

kelcore::InterfacePtr<repos::IAlbum> SeededRepository::CreateAlbum(const std::wstring& folder,
                                                                   const std::string& name) {
  kelcore::InterfacePtr<repos::IAlbum> album;
  auto albumInfo = CreateComponent<repos::IAlbumInfo>(repos::kAlbumInfoCid);
  kelcore::InterfacePtr<IPath> location = PathOf(folder);
  // An album needs the category's id, so the constructor must have made the category first.
  if (!albumInfo || !location || !m_category) return album;
  int64 categoryId = -1;
  m_category->GetId(&categoryId);
  Text albumName(name);
  albumInfo->SetName(albumName.Get());
  albumInfo->SetLocation(location.Get());
  albumInfo->SetCategoryId(categoryId);
  if (KEL_FAILED(m_repository->CreateAlbum(albumInfo.Get(), nullptr, album.Receive()))) album.Reset();
  return album;
}

std::vector<kelcore::InterfacePtr<repos::IPicture>> SeededRepository::Pictures(uint32 which) const {
  std::vector<kelcore::InterfacePtr<repos::IPicture>> list;
  uint32 count = 0;
  repos::IPicture** pictures = nullptr;
  if (!m_album || KEL_FAILED(m_album->GetPictures(which, &count, &pictures))) return list;
  // Each pointer takes over the reference it came with; the array itself is freed separately
  // below.
  for (uint32 i = 0; i < count; ++i) list.push_back(kelcore::InterfacePtr<repos::IPicture>::Adopt(pictures[i]));
  KEL_Free(pictures);
  return list;
}

// Album and category are let go before the repository closes. The listener is removed explicitly
// because m_changes, declared after m_repository, would otherwise be destroyed first. The
// temporary folders outlast this body, so the profile still exists during Close.
SeededRepository::~SeededRepository() {
  m_album.Reset();
  m_category.Reset();
  if (m_repository) {
    m_repository->RemoveListener(&m_changes);
    m_repository->Close(0);
  }
  m_changes.Clear();
  m_repository.Reset();
}

}  // namespace frames_test
