// A real repository (repos.dll with image.dll) in a profile folder of the
// test's own, with one category and one album over a folder of small BMP
// pictures; a listener that keeps the change sets it is told about, so a
// test can hand them to the view objects on its own thread.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "bmp_files.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "repos/repository.h"
#include "temp_folder.h"

namespace frames_test {

class ChangeRecorder : public repos::IRepositoryListener {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD OnRepositoryChange(repos::IRepositoryDelta* delta) override;

  // Waits (bounded) for the next change set; null when none came.
  kelcore::InterfacePtr<repos::IRepositoryDelta> Next(DWORD timeout = 20000);
  // Waits for the next change set, then runs this thread's messages a while
  // so the listening windows handle their own copies; whether one came.
  bool Settle(DWORD timeout = 20000);
  void Clear();

 private:
  std::mutex m_lock;
  std::vector<kelcore::InterfacePtr<repos::IRepositoryDelta>> m_deltas;
};

class SeededRepository {
 public:
  // `pictures` BMPs named p00.bmp, p01.bmp, ... in the album's folder.
  explicit SeededRepository(int pictures, const std::string& albumName = "Summer");
  ~SeededRepository();

  repos::IRepository* Repository() const { return m_repository.Get(); }
  repos::ICategory* Category() const { return m_category.Get(); }
  repos::IAlbum* Album() const { return m_album.Get(); }
  // The album's pictures in their order.
  std::vector<kelcore::InterfacePtr<repos::IPicture>> Pictures(uint32 which = repos::kPicturesAll) const;
  const std::wstring& PictureFolder() const { return m_pictures.Path(); }
  ChangeRecorder& Changes() { return m_changes; }
  bool Ready() const { return m_ready; }
  // A new album over another folder (which may not exist).
  kelcore::InterfacePtr<repos::IAlbum> CreateAlbum(const std::wstring& folder, const std::string& name);

 private:
  testsupport::TempFolder m_profile;
  testsupport::TempFolder m_pictures;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  kelcore::InterfacePtr<repos::ICategory> m_category;
  kelcore::InterfacePtr<repos::IAlbum> m_album;
  ChangeRecorder m_changes;
  bool m_ready = false;
};

// A UTF-8 container for the test's texts.
class Text {
 public:
  explicit Text(const std::string& value);
  ~Text();
  const qvStringContainer* Get() const { return &m_container; }

 private:
  qvStringContainer m_container;
};

std::string Utf8(const std::wstring& text);
std::string NameOf(repos::IResource* resource);
// A path object for a folder.
kelcore::InterfacePtr<IPath> PathOf(const std::wstring& folder);

}  // namespace frames_test
