/*
 * Prepares an image for a picture control and fetches picture files for it. Show converts the
 * image to its display form, scales it down when it is larger than the control, draws it centred
 * on a canvas and hands the result to Replace, which swaps it with the bitmap shown before. The
 * control has to be attached before Show, because its client area sets the size. The free
 * functions work without a preview: one asks for a path, one loads the picture at a path, one
 * compares two objects for identity. LoadCoverPicture lets failures out as exceptions, while Show
 * catches its own and tells the user.
 */
#include "cover_preview.h"

#include <commdlg.h>

#include <vector>

#include "dialog_messages.h"
#include "image/image.h"
#include "image_bitmap.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "skinpak/resource_ids.h"
#include "winkit/window.h"

namespace tovemo {

namespace {
constexpr uint32 kCoverSide = 640;
}

// The bitmap belongs to this object even while the control displays it, so it is freed here. No
// message goes to the control.
CoverPreview::~CoverPreview() {
  if (m_bitmap) DeleteObject(m_bitmap);
}

// The control gets the new bitmap before the old one is deleted, so it is never left drawing a
// deleted handle. STM_SETIMAGE returns the handle the control held until then, which is normally
// m_bitmap and is then deleted just once, below.
void CoverPreview::Replace(HBITMAP bitmap) {
  if (m_control) {
    HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
        SendMessageW(m_control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    // A control that made its own copy hands that back: it is not ours to keep.
    if (previous && previous != m_bitmap) DeleteObject(previous);
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = bitmap;
}

void CoverPreview::Clear() { Replace(nullptr); }

// `cover` is changed as soon as the conversion succeeds, even if a later step fails. A caller that
// needs the image as it was chosen must keep its own reference before calling.
void CoverPreview::Show(HWND owner, kelcore::InterfacePtr<image::IImage>& cover) {
  if (!cover) {
    Clear();
    return;
  }
  HBITMAP bitmap = nullptr;
  try {
    kelcore::InterfacePtr<image::IImageProcessor> processor;
    KEL::ServiceByCid(image::kImageProcessorCid, processor.Receive());
    kelcore::InterfacePtr<image::IImage> shown;
    KEL::CheckResult(processor->Convert(cover.Get(), image::kConvertDisplay, shown.Receive()));
    cover = shown;
    RECT client = {};
    GetClientRect(m_control, &client);
    uint32 width = 0, height = 0;
    KEL::CheckResult(cover->GetWidth(&width));
    KEL::CheckResult(cover->GetHeight(&height));
    kelcore::InterfacePtr<image::IImage> fitted = cover;
    // Pictures are only made smaller, never larger. In a control of 200 x 150 a picture of 400 x
    // 300 is scaled to fit, while one of 100 x 80 keeps its size and gets margins.
    if (width > static_cast<uint32>(client.right) || height > static_cast<uint32>(client.bottom)) {
      KEL::CheckResult(processor->ScaleImage(cover.Get(), static_cast<uint32>(client.right),
                                             static_cast<uint32>(client.bottom), image::kFilterGood,
                                             image::kScaleKeepAspect, fitted.Receive()));
    }
    HDC dc = GetDC(owner);
    HBITMAP picture = CreateBitmapFromImage(dc, fitted.Get());
    // Centred on a canvas of the control's size: a centred bitmap smaller
    // than the control would have its margins filled with its corner pixel.
    if (picture && client.right > 0 && client.bottom > 0) {
      BITMAP size = {};
      GetObjectW(picture, sizeof(size), &size);
      // Made from the window's DC, not from the new memory DC: that one starts with a monochrome
      // bitmap, and a bitmap compatible with it would have no colours.
      bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      HDC canvas = CreateCompatibleDC(dc);
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ oldCanvas = SelectObject(canvas, bitmap);
      HGDIOBJ oldSource = SelectObject(source, picture);
      FillRect(canvas, &client, GetSysColorBrush(COLOR_3DFACE));
      // Half of the spare room goes to each side: a picture 120 wide in a control 200 wide starts
      // at (200 - 120) / 2 = 40.
      BitBlt(canvas, (client.right - size.bmWidth) / 2, (client.bottom - size.bmHeight) / 2, size.bmWidth,
             size.bmHeight, source, 0, 0, SRCCOPY);
      // The old objects go back first, since a bitmap must not be deleted while it is selected
      // into a DC, and `bitmap` is about to be given to the control.
      SelectObject(source, oldSource);
      SelectObject(canvas, oldCanvas);
      DeleteDC(source);
      DeleteDC(canvas);
      DeleteObject(picture);
    } else if (picture) {
      bitmap = picture;
    }
    ReleaseDC(owner, dc);
  } catch (...) {
    KEL::ReportException("tovemo", "drawing a cover preview");
    bitmap = nullptr;
  }
  // Runs after a failure too, with null, so the previous picture does not stay beside the error
  // message.
  Replace(bitmap);
  if (!bitmap) ShowMessage(owner, IDS_PREVIEW_FAILED, kProgramCaptionId, MB_OK | MB_ICONERROR);
}

std::wstring ChoosePictureFile(HWND owner, const std::wstring& folder) {
  std::wstring name = winkit::LoadResourceString(IDS_PICTURE_FILTER_NAME);
  std::wstring pattern = winkit::LoadResourceString(IDS_PICTURE_FILTER_PATTERN);
  // The dialog expects pairs of name and pattern, each ended by a null, and one more null after
  // the last pair. The nulls are appended as characters because a literal would end at the first
  // of them.
  std::wstring filter = name + L'\0' + pattern + L'\0' + L'\0';
  // The zero at the start also tells the dialog that there is no file name to begin with.
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  OPENFILENAMEW open = {};
  open.lStructSize = sizeof(open);
  open.hwndOwner = owner;
  open.lpstrFilter = filter.c_str();
  open.nFilterIndex = 1;
  open.lpstrFile = file.data();
  open.nMaxFile = static_cast<DWORD>(file.size());
  open.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // Picking a file must not make its folder the process's current folder.
  open.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // False means a cancel or a failure of the dialog, such as a path too long for the buffer. Both
  // come back as an empty string.
  if (!GetOpenFileNameW(&open)) return std::wstring();
  return std::wstring(file.data());
}

kelcore::InterfacePtr<image::IImage> LoadCoverPicture(const std::wstring& path) {
  kelcore::InterfacePtr<image::IImageService> images;
  KEL::ServiceByCid(image::kImageServiceCid, images.Receive());
  KEL::LocalWideString text(reinterpret_cast<const char16*>(path.c_str()));
  kelcore::InterfacePtr<qvILocalFile> file;
  KEL::CheckResult(KEL_NewFile(&text.Get(), 0, file.Receive()));
  kelcore::InterfacePtr<image::IImage> picture;
  KEL::CheckResult(images->Scale(file.Get(), kCoverSide, kCoverSide, image::kFilterGood, image::kScaleKeepAspect, 0,
                                 picture.Receive()));
  return picture;
}

// Pointers to different interfaces of one object can have different addresses, so comparing `a`
// and `b` directly could miss a match. Two nulls count as the same, a null and an object do not.
bool SameObject(qvIBase* a, qvIBase* b) {
  if (!a || !b) return a == b;
  kelcore::InterfacePtr<qvIBase> baseA, baseB;
  a->QueryInterface(qvIBase::kIID, baseA.ReceiveVoid());
  b->QueryInterface(qvIBase::kIID, baseB.ReceiveVoid());
  return baseA.Get() == baseB.Get();
}

}  // namespace tovemo
