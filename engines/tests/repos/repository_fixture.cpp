/*
 * Opens a repository on a temporary profile folder for each test, closes it afterwards, and
 * records what the repository reports back. The helpers check result codes with EXPECT and return
 * owned pointers or standard containers, so a failed call shows in the test and may leave an empty
 * result. Both recorders append under a lock and notify from whichever thread calls them, while
 * the test blocks in WaitFor and then reads a copy. A test that closes m_repository must open
 * another or reset the pointer, because TearDown closes whatever is there.
 */
#include "repository_fixture.h"

#include <fstream>
#include <iterator>

namespace enginetest {

// Goes by the stored length, not by a terminator, so zero characters inside the text are kept.
std::string TextOf(const qvStringContainer& text) { return std::string(text.m_data, text.m_length); }

int64 IdOf(repos::IResource* resource) {
  // -2 can't be mistaken for the -1 that MakeAlbum takes for the main category.
  int64 id = -2;
  EXPECT_EQ(resource->GetId(&id), KEL_OK);
  return id;
}

std::string NameOf(repos::IResource* resource) {
  KEL::LocalString name;
  EXPECT_EQ(resource->GetName(name.Ptr()), KEL_OK);
  return TextOf(name.Get());
}

// Binary mode keeps line ends as they are. A file that can't be opened gives an empty vector, the
// same as an empty file.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys are full paths, so the results of subfolders merge without clashing. Empty folders leave no
// entry, and a folder that can't be listed gives an empty map.
std::map<std::wstring, std::vector<uint8_t>> Snapshot(const std::wstring& folder) {
  std::map<std::wstring, std::vector<uint8_t>> out;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = data.cFileName;
    // Without this the recursion would not end. In a do-while, `continue` still evaluates the
    // condition, so the search moves on to the next entry.
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (auto& [inner, bytes] : Snapshot(path)) out[inner] = bytes;
    } else {
      out[path] = ReadAll(path);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return out;
}

qvresult RecordingListener::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // Hands out the pointer without AddRef, as this class keeps no reference count; the test owns
  // the listener.
  if (iid != repos::IRepositoryListener::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  *out = this;
  return KEL_OK;
}

qvresult RecordingListener::OnRepositoryChange(repos::IRepositoryDelta* delta) {
  // Called before the lock is taken, so a slow callback does not block a test that reads the
  // record. A change shows up in WaitFor once its callback has returned.
  if (m_onChange) m_onChange(delta);
  std::lock_guard<std::mutex> hold(m_lock);
  m_deltas.push_back(kelcore::InterfacePtr<repos::IRepositoryDelta>(delta));
  // Pushed under the same lock as the delta, so index i means the same call in both lists.
  m_threads.push_back(GetCurrentThreadId());
  m_changed.notify_all();
  return KEL_OK;
}

bool RecordingListener::WaitFor(size_t count) {
  std::unique_lock<std::mutex> hold(m_lock);
  // The condition is checked before waiting, so changes that came earlier count. It asks for at
  // least `count`; tests that need an exact number check the size as well. A timeout gives false.
  return m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_deltas.size() >= count; });
}

std::vector<kelcore::InterfacePtr<repos::IRepositoryDelta>> RecordingListener::Deltas() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_deltas;
}

std::vector<DWORD> RecordingListener::Threads() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_threads;
}

qvresult RecordingMonitor::QueryInterface(const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (iid != IProgressMonitor::kIID && iid != qvIBase::kIID) return KEL_E_NOINTERFACE;
  // References are counted here, unlike in the listener, so tests can check that the repository
  // gave them all back.
  AddRef();
  *out = this;
  return KEL_OK;
}
uint32 RecordingMonitor::AddRef() { return InterlockedIncrement(&m_refs); }
// Deletes nothing at 0: the monitor belongs to the test that declared it.
uint32 RecordingMonitor::Release() { return InterlockedDecrement(&m_refs); }
qvresult RecordingMonitor::GetCancelRequested(int32* out) {
  *out = m_cancel ? 1 : 0;
  return KEL_OK;
}
qvresult RecordingMonitor::SetCancelRequested(int32 cancel) {
  m_cancel = cancel != 0;
  return KEL_OK;
}
qvresult RecordingMonitor::StartTask(const qvStringContainer*, int32 totalUnits) {
  // The label is dropped; a task of 10 units is logged as "start 10".
  Record("start " + std::to_string(totalUnits));
  return KEL_OK;
}
qvresult RecordingMonitor::SetTaskLabel(const qvStringContainer*) { return KEL_OK; }
qvresult RecordingMonitor::SetStepLabel(const qvStringContainer*) { return KEL_OK; }
qvresult RecordingMonitor::AddProgress(int32 units) {
  Record("add " + std::to_string(units));
  return KEL_OK;
}
qvresult RecordingMonitor::FinishTask() {
  Record("finish");
  return KEL_OK;
}

// Public so that a test's own listener can write into the same log and its order against the
// monitor's calls shows.
void RecordingMonitor::Record(const std::string& event) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_events.push_back(event);
  m_changed.notify_all();
}

std::vector<std::string> RecordingMonitor::Events() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_events;
}

bool RecordingMonitor::WaitFor(const std::string& event) {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_changed.wait_for(hold, std::chrono::seconds(20), [&] {
    // Searches the whole log, so an event recorded before the wait counts, and a second wait for
    // the same text returns at once.
    for (const std::string& e : m_events)
      if (e == event) return true;
    return false;
  });
}

void RepositoryTest::SetUp() { m_repository = OpenRepository(); }

void RepositoryTest::TearDown() {
  // Null after a test that reset the repository and opened no other.
  if (m_repository) {
    EXPECT_EQ(m_repository->Close(0), KEL_OK);
  }
  m_repository.Reset();
}

kelcore::InterfacePtr<repos::IRepository> RepositoryTest::OpenRepository() {
  auto repository = Create<repos::IRepository>(repos::kRepositoryCid);
  // Uses the same profile folder each time, which is how stored data carries over to the next
  // repository.
  EXPECT_EQ(repository->Open(FileAt(m_profile.Path()).Get(), 0, 0), KEL_OK);
  return repository;
}

// Objects fetched earlier come from the closed repository; tests keep the id and fetch them again.
void RepositoryTest::Reopen() {
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  m_repository = OpenRepository();
}

kelcore::InterfacePtr<IPath> RepositoryTest::PathOf(const std::wstring& folder) {
  auto paths = Service<IPathService>(KEL_PATH_SERVICE_CID);
  KEL::LocalWideString wide(folder.c_str());
  KEL::LocalString text;
  // The path service takes UTF-8 text, so the wide folder name is converted first.
  EXPECT_EQ(KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, text.Ptr()), KEL_OK);
  kelcore::InterfacePtr<IPath> path;
  EXPECT_EQ(paths->CreateFromString(&text.Get(), path.Receive()), KEL_OK);
  return path;
}

kelcore::InterfacePtr<repos::IAlbum> RepositoryTest::MakeAlbum(const std::wstring& folder, int64 category,
                                                               IProgressMonitor* monitor) {
  auto info = Create<repos::IAlbumInfo>(repos::kAlbumInfoCid);
  EXPECT_EQ(info->SetLocation(PathOf(folder).Get()), KEL_OK);
  EXPECT_EQ(info->SetCategoryId(category), KEL_OK);
  kelcore::InterfacePtr<repos::IAlbum> album;
  EXPECT_EQ(m_repository->CreateAlbum(info.Get(), monitor, album.Receive()), KEL_OK);
  return album;
}

kelcore::InterfacePtr<repos::ICategory> RepositoryTest::MakeCategory(const char* name, uint32 access,
                                                                     const char* password) {
  auto info = Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
  KEL::LocalString text(name), secret(password);
  EXPECT_EQ(info->SetName(&text.Get()), KEL_OK);
  EXPECT_EQ(info->SetAuthorizeMethod(access), KEL_OK);
  EXPECT_EQ(info->SetPassword(&secret.Get()), KEL_OK);
  kelcore::InterfacePtr<repos::ICategory> category;
  EXPECT_EQ(m_repository->CreateCategory(info.Get(), nullptr, category.Receive()), KEL_OK);
  return category;
}

std::vector<kelcore::InterfacePtr<repos::IPicture>> RepositoryTest::Pictures(repos::IAlbum* album, uint32 set) {
  uint32 count = 0;
  repos::IPicture** array = nullptr;
  EXPECT_EQ(album->GetPictures(set, &count, &array), KEL_OK);
  // TakeList takes over the references and frees the array.
  return TakeList(count, array);
}

void RepositoryTest::WriteJpeg(const std::wstring& name, uint32_t width, uint32_t height, uint32_t colour) {
  // Every pixel has the one colour. JPEG is lossy, so a pixel read back may differ slightly.
  WriteBytes(m_pictures / name, JpegBytes(width, height, [colour](uint32_t, uint32_t) { return colour; }));
}

}  // namespace enginetest
