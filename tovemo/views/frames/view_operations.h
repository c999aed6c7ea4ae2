// The repository operations the frames start. The program runs each as its
// one-call operation (category view, album location, album relocate) under
// a progress dialog that reports errors, owned by the given window, against
// the application's repository; the cover picture dialog runs modally. The frames reach them through the object
// the program publishes here; with none published their commands do nothing.
#pragma once

#include <windows.h>

struct IPath;
namespace repos {
struct IAlbum;
struct ICategory;
}

namespace tovemo {

class ViewOperations {
 public:
  virtual ~ViewOperations() = default;
  virtual void RunCategoryView(repos::ICategory* category, HWND owner) = 0;
  virtual void RunAlbumLocation(repos::IAlbum* album, HWND owner) = 0;
  // A failure while preparing the operation is thrown as KEL::ComError.
  virtual void RunAlbumRelocate(repos::IAlbum* album, IPath* folder, HWND owner) = 0;
  // The cover picture dialog, modal for the album.
  virtual void RunCoverPictureDialog(repos::IAlbum* album, HWND owner) = 0;
};

ViewOperations* PublishedViewOperations();
void SetViewOperations(ViewOperations* operations);

}  // namespace tovemo
