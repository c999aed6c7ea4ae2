// A repository of the repos module opened on a profile folder of the test's
// own, with a folder of pictures to make albums from, and the recording
// listener and monitor the contract tests use.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine_environment.h"
#include "kelaux/path.h"
#include "kelaux/progress_monitor.h"
#include "kelhelpers/strings.h"
#include "pictures.h"
#include "repos/repository.h"

namespace enginetest {

std::string TextOf(const qvStringContainer& text);
// A KEL_Alloc list handed out by the repository, taken over element by element.
template <class I>
std::vector<kelcore::InterfacePtr<I>> TakeList(uint32 count, I** array) {
  std::vector<kelcore::InterfacePtr<I>> out;
  for (uint32 i = 0; i < count; ++i) out.push_back(kelcore::InterfacePtr<I>::Adopt(array[i]));
  KEL_Free(array);
  return out;
}

int64 IdOf(repos::IResource* resource);
std::string NameOf(repos::IResource* resource);
std::vector<uint8_t> ReadAll(const std::wstring& path);

// Every file under a folder with its bytes, to show none was touched.
std::map<std::wstring, std::vector<uint8_t>> Snapshot(const std::wstring& folder);

// Records every change in arrival order with the thread it came on.
class RecordingListener final : public repos::IRepositoryListener {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD OnRepositoryChange(repos::IRepositoryDelta* delta) override;

  // Waits (at most 20 s) until `count` changes have arrived.
  bool WaitFor(size_t count);
  std::vector<kelcore::InterfacePtr<repos::IRepositoryDelta>> Deltas();
  std::vector<DWORD> Threads();
  // Runs inside each call, before it is recorded.
  std::function<void(repos::IRepositoryDelta*)> m_onChange;

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<kelcore::InterfacePtr<repos::IRepositoryDelta>> m_deltas;
  std::vector<DWORD> m_threads;
};

// A progress monitor that records its calls in order.
class RecordingMonitor final : public IProgressMonitor {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override;
  KEL_METHOD_(uint32) Release() override;
  KEL_METHOD GetCancelRequested(int32* out) override;
  KEL_METHOD SetCancelRequested(int32 cancel) override;
  KEL_METHOD StartTask(const qvStringContainer* label, int32 totalUnits) override;
  KEL_METHOD SetTaskLabel(const qvStringContainer* label) override;
  KEL_METHOD SetStepLabel(const qvStringContainer* label) override;
  KEL_METHOD AddProgress(int32 units) override;
  KEL_METHOD FinishTask() override;

  void Record(const std::string& event);
  std::vector<std::string> Events();
  // Waits (at most 20 s) for an event.
  bool WaitFor(const std::string& event);
  LONG m_refs = 1;
  bool m_cancel = false;

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

class RepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  kelcore::InterfacePtr<repos::IRepository> OpenRepository();
  void Reopen();
  kelcore::InterfacePtr<IPath> PathOf(const std::wstring& folder);
  // An album over `folder` in category `category` (-1: the main one).
  kelcore::InterfacePtr<repos::IAlbum> MakeAlbum(const std::wstring& folder, int64 category = -1,
                                                 IProgressMonitor* monitor = nullptr);
  kelcore::InterfacePtr<repos::ICategory> MakeCategory(const char* name, uint32 access = repos::kAuthorizePublic,
                                                       const char* password = "");
  std::vector<kelcore::InterfacePtr<repos::IPicture>> Pictures(repos::IAlbum* album, uint32 set = repos::kPicturesAll);
  // A picture file in the pictures folder.
  void WriteJpeg(const std::wstring& name, uint32_t width, uint32_t height, uint32_t colour);

  TempFolder m_profile;
  TempFolder m_pictures;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
};

}  // namespace enginetest
