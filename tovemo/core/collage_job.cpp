/*
 * Makes a two-by-two collage from the first usable pictures in a folder's enumeration order. Run
 * checks the folder, scales pictures into an array until it is full or the entries end, then draws
 * the array onto a new canvas. Progress is reported along the way, and unexpected failures leave
 * Run as exceptions. GetResult hands out the canvas afterwards.
 */
#include "collage_job.h"

#include <windows.h>

#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"
#include "skinpak/progress_ids.h"
#include "string_helpers.h"

namespace tovemo {
namespace {

constexpr UINT kCollageText = IDS_TASK_COLLAGE;
constexpr int kPictures = 4;

// Folder files the shell keeps beside the pictures.
bool IsFolderFile(qvIFile* file) {
  KEL::LocalWideString leaf;
  // A file whose name cannot be read counts as an ordinary one and goes on to the scaler, which
  // decides whether it is a picture.
  if (KEL_FAILED(file->GetLeafName(leaf.Ptr())) || !leaf.Data()) return false;
  std::wstring name(leaf.Data(), leaf.Length());
  return _wcsicmp(name.c_str(), L"desktop.ini") == 0 || _wcsicmp(name.c_str(), L"Thumbs.db") == 0;
}

// Failures that mean "this file is no usable picture", not "the job failed".
bool IsPictureFailure(qvresult rv) {
  return rv == IMAGE_E_UNKNOWN_FORMAT || rv == IMAGE_E_CORRUPT || rv == IMAGE_E_TOO_LARGE ||
         rv == IMAGE_E_READ_FAILED;
}

}  // namespace

image::IImage* CollageJob::GetResult() {
  image::IImage* result = m_result.Get();
  // The caller must release this extra reference; the job keeps its own.
  if (result) result->AddRef();
  return result;
}

void CollageJob::Run() {
  // Constructed before the first call that can throw, so its destructor runs on every way out,
  // including the early returns.
  FinishGuard finish(static_cast<IProgressMonitor*>(this));
  if (Monitor()) {
    KEL::LocalString label, empty("");
    LoadKelString(label.Get(), kCollageText);
    KEL::CheckResult(StartTask(&label.Get(), kTotalUnits));
    KEL::CheckResult(SetStepLabel(&empty.Get()));
  }

  if (!m_source) KEL::ThrowComError(KEL_E_POINTER);
  kelcore::InterfacePtr<qvILocalFile> folder;
  KEL::CheckResult(m_source->GetLocalFile(0, folder.Receive()));
  if (!folder) KEL::ThrowComError(KEL_E_POINTER);
  bool exists = false, directory = false;
  // A missing folder ends the job quietly: no exception, and GetResult stays null.
  if (KEL_FAILED(folder->Exists(&exists)) || !exists) return;
  if (KEL_FAILED(folder->IsDirectory(&directory)) || !directory) return;

  kelcore::InterfacePtr<image::IImageService> images;
  KEL::ServiceByCid(image::kImageServiceCid, images.Receive());
  kelcore::InterfacePtr<image::IImageProcessor> processor;
  KEL::ServiceByCid(image::kImageProcessorCid, processor.Receive());
  const uint32 cellWidth = m_width / 2, cellHeight = m_height / 2;

  kelcore::InterfacePtr<image::IImage> pictures[kPictures];
  kelcore::InterfacePtr<qvIEnumerator> entries;
  KEL::CheckResult(folder->GetDirectoryEntries(entries.Receive()));
  int count = 0;
  while (count < kPictures) {
    bool more = false;
    KEL::CheckResult(entries->HasMoreElements(&more));
    if (!more) {
      // Reports the share of the pictures that were not found. Each is worth 3 units, so a folder
      // with one picture reports 12 - 3 = 9 here.
      Worked(12 - 3 * count);
      break;
    }
    kelcore::InterfacePtr<qvIBase> entry;
    KEL::CheckResult(entries->GetNext(entry.Receive()));
    kelcore::InterfacePtr<qvIFile> file;
    if (!entry || KEL_FAILED(entry->QueryInterface(qvIFile::kIID, file.ReceiveVoid())) || !file) continue;
    bool isDirectory = false;
    if (KEL_FAILED(file->IsDirectory(&isDirectory)) || isDirectory || IsFolderFile(file.Get())) continue;

    kelcore::InterfacePtr<image::IImage> scaled;
    // Scaled within the full 640 x 640 with its proportions kept; the processor then brings that
    // to the size of one cell.
    qvresult rv = images->Scale(file.Get(), m_width, m_height, image::kFilterGood, image::kScaleKeepAspect, 0,
                                scaled.Receive());
    if (IsPictureFailure(rv)) {
      // A folder of many such files is still a place to stop at.
      int32 cancel = 0;
      KEL::CheckResult(GetCancelRequested(&cancel));
      if (cancel) KEL::ThrowComError(KEL_E_CANCELLED);
      continue;
    }
    // Any other failure ends the whole job rather than just skipping the file.
    KEL::CheckResult(rv);
    KEL::CheckResult(processor->ResizeImage(scaled.Get(), cellWidth, cellHeight, image::kFilterGood,
                                            pictures[count].Receive()));
    // Counted only after both steps succeeded, so the filled slots are always the first ones.
    ++count;
    Worked(3);
  }

  kelcore::InterfacePtr<image::IImage> canvas;
  KEL::CheckResult(images->CreateImage(m_width, m_height, 32, 0, 0, 0, canvas.Receive()));
  Worked(1);
  // Slots run top left, top right, bottom left, bottom right. The second column starts at 640 -
  // 320 = 320, measured from the far edge, and the second row likewise.
  const int32 x[kPictures] = {0, static_cast<int32>(m_width - cellWidth), 0, static_cast<int32>(m_width - cellWidth)};
  const int32 y[kPictures] = {0, 0, static_cast<int32>(m_height - cellHeight), static_cast<int32>(m_height - cellHeight)};
  for (int i = 0; i < kPictures; ++i) {
    // An empty slot leaves its quarter of the canvas as created, but its unit is still reported. A
    // folder without pictures therefore still yields a canvas.
    if (pictures[i]) KEL::CheckResult(processor->DrawImage(canvas.Get(), pictures[i].Get(), x[i], y[i], 255));
    Worked(1);
  }
  // Stored last, so a job that throws on the way leaves no half-drawn result.
  m_result = canvas;
}

}  // namespace tovemo
