// The cover preview of the cover dialog and the album wizard's cover page:
// the chosen image as a bitmap in a picture control, fitted into its client
// area, and the open-file dialog that picks a picture file.
#pragma once

#include <windows.h>

#include <string>

#include "kel/ibase.h"
#include "kel/interface_ptr.h"

namespace image {
struct IImage;
}

namespace tovemo {

class CoverPreview {
 public:
  CoverPreview() = default;
  ~CoverPreview();
  CoverPreview(const CoverPreview&) = delete;
  CoverPreview& operator=(const CoverPreview&) = delete;

  void Attach(HWND control) { m_control = control; }
  // Shows `cover` (replaced by its display copy); null clears the control.
  // When no bitmap can be made, string 42532 is shown over `owner`.
  void Show(HWND owner, kelcore::InterfacePtr<image::IImage>& cover);
  void Clear();
  bool HasBitmap() const { return m_bitmap != nullptr; }

 private:
  void Replace(HBITMAP bitmap);

  HWND m_control = nullptr;
  HBITMAP m_bitmap = nullptr;
};

// The open-file dialog for a picture (filter strings 42611 and 42612),
// starting in `folder` when it is not empty. The current folder of the
// process stays as it is. Empty when the user cancelled.
std::wstring ChoosePictureFile(HWND owner, const std::wstring& folder);

// The picture file fitted into 640 x 640 by the image service; a failure is thrown.
kelcore::InterfacePtr<image::IImage> LoadCoverPicture(const std::wstring& path);

// Whether two objects are the same one (compared through their base interface).
bool SameObject(qvIBase* a, qvIBase* b);

}  // namespace tovemo
