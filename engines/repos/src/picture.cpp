/*
 * Implements the picture object on top of one PictureRecord. Plain getters answer from Current(),
 * while those that need the database, the path factory or the image cache call CheckOpen first.
 * SetShare edits the record through Modify. Differences reduces two records to change flags, and
 * MakeCommit turns such flags into a row update and a report entry. Out parameters of the object,
 * image and size getters are cleared before the work starts, so a failure does not leave an old
 * value behind.
 */
#include "picture.h"

#include "album.h"
#include "files.h"
#include "picture_images.h"
#include "row_update.h"

namespace repos {

kelcore::InterfacePtr<IPicture> MakePicture(const std::shared_ptr<Store>& store, PictureRecord record) {
  return kelcore::InterfacePtr<IPicture>(new Picture(store, std::move(record)));
}

// Compares name, brief and share state only: records that differ just in file size, time or
// dimensions give 0. The flags combine, so a new name together with a new share state gives
// kChangeName | kPictureChangeShare.
uint32 Picture::Differences(const PictureRecord& a, const PictureRecord& b) {
  uint32 flags = 0;
  if (a.m_name != b.m_name) flags |= kChangeName;
  if (a.m_brief != b.m_brief) flags |= kChangeBrief;
  if (a.m_shared != b.m_shared) flags |= kPictureChangeShare;
  return flags;
}

// Goes by the flags and the current record; the stored record is not consulted. Columns whose flag
// is clear stay out of the update, so it does not write this object's copy of them over the row.
Change Picture::MakeCommit(const PictureRecord&, const PictureRecord& current, uint32 flags) {
  RowUpdate update("pictures", current.m_id);
  if (flags & kChangeName) update.Set("name", current.m_name);
  if (flags & kChangeBrief) update.Set("brief", current.m_brief);
  if (flags & kPictureChangeShare) update.Set("shared", static_cast<int64>(current.m_shared ? 1 : 0));
  Change change;
  // The update is captured by value because the write runs after this function has returned.
  change.m_write = [update](engines::Database& db, ChangeSet&) { update.Run(db); };
  change.m_report.Picture(current.m_albumId, current.m_id, kDeltaChanged, flags);
  return change;
}

qvresult Picture::GetAlbumId(int64* id) {
  return KEL::Guarded([&] { engines::Out(id) = Current().m_albumId; });
}

qvresult Picture::GetAlbum(IAlbum** album) {
  return KEL::Guarded([&] {
    IAlbum*& out = engines::Out(album);
    out = nullptr;
    m_store->CheckOpen();
    std::optional<AlbumRecord> record;
    {
      // The inner block ends the read before the album object is made. An album that is gone
      // leaves the result null.
      auto db = m_store->Read();
      record = LoadAlbum(*db, Current().m_albumId);
    }
    if (record) out = MakeAlbum(m_store, std::move(*record)).Detach();
  });
}

qvresult Picture::GetLocation(IPath** location) {
  return KEL::Guarded([&] {
    IPath*& out = engines::Out(location);
    out = nullptr;
    m_store->CheckOpen();
    // One copy supplies both folder and file name, so the two cannot come from different states of
    // the record.
    const PictureRecord record = Current();
    out = PathFor(m_store->Paths(), engines::Utf8(JoinPath(record.m_folder, record.m_fileName))).Detach();
  });
}

qvresult Picture::GetShare(int32* shared) {
  return KEL::Guarded([&] { engines::Out(shared) = Current().m_shared ? 1 : 0; });
}

qvresult Picture::SetShare(int32 shared) {
  // Any value but 0 counts as shared, and GetShare gives it back as 1.
  return KEL::Guarded([&] { Modify([&](PictureRecord& r) { r.m_shared = shared != 0; }); });
}

qvresult Picture::GetFileName(qvStringContainer* name) {
  return KEL::Guarded([&] { engines::SetText(name, Current().m_fileName); });
}

qvresult Picture::GetFileSize(int64* size) {
  return KEL::Guarded([&] { engines::Out(size) = Current().m_fileSize; });
}

qvresult Picture::GetFileModifiedTime(int64* time) {
  return KEL::Guarded([&] { engines::Out(time) = Current().m_fileTime; });
}

qvresult Picture::GetImageFormat(int32* format) {
  return KEL::Guarded([&] { engines::Out(format) = Current().m_format; });
}

qvresult Picture::GetImageWidth(uint32* width) {
  return KEL::Guarded([&] { engines::Out(width) = Current().m_width; });
}

qvresult Picture::GetImageHeight(uint32* height) {
  return KEL::Guarded([&] { engines::Out(height) = Current().m_height; });
}

qvresult Picture::IsImageCached(int32 kind, int32* cached) {
  return KEL::Guarded([&] {
    int32& out = engines::Out(cached);
    out = 0;
    m_store->CheckOpen();
    out = ImageCached(*m_store, Current(), kind) ? 1 : 0;
  });
}

qvresult Picture::GetImageSize(int32 kind, uint32* width, uint32* height) {
  return KEL::Guarded([&] {
    uint32& w = engines::Out(width);
    uint32& h = engines::Out(height);
    w = h = 0;
    CheckKind(kind);
    const PictureRecord record = Current();
    // The size is computed from the recorded dimensions, without opening the file. A small
    // thumbnail is fitted twice, first into the thumbnail's box and then into its own, because
    // PictureImage scales it from the thumbnail; fitting once could round differently.
    const engines::Size box = KindBox(kind);
    const engines::Size size =
        kind == kImageSmallThumbnail
            ? engines::FitInto(record.m_width, record.m_height, KindBox(kImageThumbnail).m_width,
                               KindBox(kImageThumbnail).m_height, true)
            : engines::FitInto(record.m_width, record.m_height, box.m_width, box.m_height, true);
    const engines::Size fitted =
        kind == kImageSmallThumbnail ? engines::FitInto(size.m_width, size.m_height, box.m_width, box.m_height, true)
                                     : size;
    w = fitted.m_width;
    h = fitted.m_height;
  });
}

qvresult Picture::GetCustomImageSize(uint32 width, uint32 height, uint32* fittedWidth, uint32* fittedHeight,
                                     int32 variant) {
  return KEL::Guarded([&] {
    uint32& w = engines::Out(fittedWidth);
    uint32& h = engines::Out(fittedHeight);
    w = h = 0;
    // A box without area is refused. The results are already 0 x 0 by then, and they stay so for
    // an unknown variant too.
    if (width == 0 || height == 0) KEL::ThrowInvalidArg();
    const PictureRecord record = Current();
    engines::Size size;
    if (variant == kCustomSizeFit)
      size = engines::FitInto(record.m_width, record.m_height, width, height, true);
    else if (variant == kCustomSizeFill)
      size = engines::FillInto(record.m_width, record.m_height, width, height);
    else
      KEL::ThrowInvalidArg();
    w = size.m_width;
    h = size.m_height;
  });
}

qvresult Picture::GetImage(int32 kind, image::IImage** image) {
  return KEL::Guarded([&] {
    image::IImage*& out = engines::Out(image);
    out = nullptr;
    m_store->CheckOpen();
    // Detach hands the reference to the caller, who has to release it.
    out = PictureImage(*m_store, Current(), kind).Detach();
  });
}

}  // namespace repos
