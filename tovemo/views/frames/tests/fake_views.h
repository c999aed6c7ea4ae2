// Stand-ins for what other parts of the program give the frames: the
// information view objects with their event connection points (made by the
// test's view maker in a plain child window), a thumbnail tab view, a
// recording runner of the repository operations, and the services of a
// test host that hand them out.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <string>
#include <vector>

#include "album_view_frame.h"
#include "hosted_view.h"
#include "ui.h"
#include "view_services.h"
#include "winkit/connection_points.h"

namespace frames_test {

// What a fake view was told, and its events.
class FakeViewRecord {
 public:
  FakeViewRecord(IConnectionPointContainer* container, const IID& events) : m_events(container, events) {}
  virtual ~FakeViewRecord();

  HRESULT FireAction(long action, const VARIANT& argument);
  HRESULT FireContextMenu(long x, long y, bool onImage);
  bool Advised() const { return m_events.HasSinks(); }
  // The id of the resource in the wrapper of the last put (-1 for none).
  int64_t LastResourceId() const;
  // Whether the last put gave no object at all (not an empty wrapper).
  bool LastPutWasNone() const { return resourcePuts > 0 && !m_last; }
  void Put(IDispatch* resource);

  tovemo::InfoViewKind kind = tovemo::InfoViewKind::kCategory;
  int resourcePuts = 0;
  std::vector<unsigned long> pictureTypes;

 protected:
  winkit::ConnectionPoint m_events;
  IDispatch* m_last = nullptr;  // held
};

// The views made by the test maker, newest last (not referenced; they live
// while their pane holds them).
FakeViewRecord* LastView(tovemo::InfoViewKind kind);
void ForgetViews();
HRESULT MakeFakeInfoView(const tovemo::HostedViewRequest& request, HWND* host, IUnknown** view);
// The pages shown through the pager.
std::vector<UINT>& ShownPages();
HRESULT FakeShowPage(HWND host, UINT pageId);

class FakeThumbnailView : public tovemo::AlbumTabView {
 public:
  ~FakeThumbnailView() override;
  HWND CreateView(HWND parent, DWORD style) override;
  bool SetAlbum(repos::IAlbum* album) override;
  HWND window = nullptr;
  std::vector<int64_t> albums;
  std::vector<WORD> commands;
  std::vector<UINT> events;
};
std::unique_ptr<tovemo::AlbumTabView> MakeFakeThumbnails(tovemo::ProgramHost& host);
FakeThumbnailView* LastThumbnails();

// Runs each operation at once on this thread (where the progress dialog
// would run it on the repository's worker) and keeps its result.
class RecordingOperations {
 public:
  void RunRepositoryOperation(IRepositoryOperation* operation, HWND owner);
  void RunCoverPictureDialog(repos::IAlbum* album, HWND owner);

  std::vector<qvresult> results;
  std::vector<std::string> covers;
  std::vector<HWND> owners;  // of every run, in order
};

// The view frames' services of a test host: the fake views and pager above,
// the thumbnail tab of `thumbnails` (none when null) and the operations of
// `operations`. Without a runner the operations run under the program's
// progress dialog against `host` and the cover command does nothing, as
// they do where a host has no services.
class FakeViewServices : public tovemo::ViewServices {
 public:
  typedef std::unique_ptr<tovemo::AlbumTabView> (*ThumbnailMaker)(tovemo::ProgramHost& host);
  FakeViewServices(tovemo::ProgramHost& host, ThumbnailMaker thumbnails, RecordingOperations* operations)
      : m_host(host), m_thumbnails(thumbnails), m_operations(operations) {}

  void RunRepositoryOperation(IRepositoryOperation* operation, HWND owner) override;
  void RunCoverPictureDialog(repos::IAlbum* album, HWND owner) override;
  HRESULT MakeView(const tovemo::HostedViewRequest& request, HWND* host, IUnknown** view) override {
    return MakeFakeInfoView(request, host, view);
  }
  HRESULT ShowPage(HWND host, UINT pageId) override { return FakeShowPage(host, pageId); }
  std::unique_ptr<tovemo::AlbumTabView> MakeThumbnailView(tovemo::ProgramHost& host) override {
    return m_thumbnails ? m_thumbnails(host) : nullptr;
  }

 private:
  tovemo::ProgramHost& m_host;
  ThumbnailMaker m_thumbnails;
  RecordingOperations* m_operations;
};

}  // namespace frames_test
