/*
 * Makes the images of a picture and keeps the cached kinds up to date. PictureImage stamps the
 * file on disk, looks for a cache entry with the same stamp, and otherwise makes the image from
 * the file or, for a small thumbnail, from the thumbnail. A newly made image of a cached kind is
 * written back under that stamp. ImageCached does the same lookup without the data, but compares
 * with the stamp in the record. Box and caching of each kind come from the REPOS_IMAGE_KINDS
 * table.
 */
#include "picture_images.h"

#include "files.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/strings.h"

namespace repos {
namespace {

// Cached images are small JPEGs of this quality.
constexpr int32 kCacheQuality = 85;

struct CachedImage {
  bool m_found = false;
  FileStamp m_stamp;
  std::vector<unsigned char> m_data;
};

// Without data the blob column is left out of the query, so asking whether an entry exists does
// not load the image. When no row matches, m_found stays false and the stamp must not be used.
CachedImage ReadCached(Store& store, int64 pictureId, int32 kind, bool withData) {
  auto db = store.ReadCache();
  engines::Statement query = db->Prepare(withData ? "SELECT file_size, file_time, data FROM images WHERE picture_id = ? AND kind = ?"
                                                  : "SELECT file_size, file_time FROM images WHERE picture_id = ? AND kind = ?");
  query.Bind(1, pictureId).Bind(2, kind);
  CachedImage cached;
  if (!query.Step()) return cached;
  cached.m_found = true;
  cached.m_stamp.m_size = query.Int64(0);
  cached.m_stamp.m_time = query.Int64(1);
  if (withData) cached.m_data = query.Blob(2);
  return cached;
}

void WriteCached(Store& store, int64 pictureId, int32 kind, const FileStamp& stamp, image::IImage* image) {
  void* data = nullptr;
  uint32 size = 0;
  // Encoding comes before WriteCache, which keeps this slow step out of the serialized write.
  KEL::CheckResult(store.Codec()->EncodeJpeg(image, kCacheQuality, &data, &size));
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  KEL_Free(data);
  uint32 width = 0, height = 0;
  image->GetWidth(&width);
  image->GetHeight(&height);
  store.WriteCache([&](engines::Database& db) {
    db.Prepare(
          "INSERT OR REPLACE INTO images(picture_id, kind, file_size, file_time, width, height, data) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, pictureId)
        .Bind(2, kind)
        .Bind(3, stamp.m_size)
        .Bind(4, stamp.m_time)
        .Bind(5, width)
        .Bind(6, height)
        .BindBlob(7, bytes.data(), bytes.size())
        .Run();
  });
}

bool SameStamp(const FileStamp& a, const FileStamp& b) { return a.m_size == b.m_size && a.m_time == b.m_time; }

kelcore::InterfacePtr<image::IImage> FromFile(Store& store, const std::wstring& path, engines::Size box) {
  KEL::LocalWideString text(path.c_str());
  kelcore::InterfacePtr<qvILocalFile> file;
  KEL::CheckResult(KEL_NewFile(&text.Get(), 0, file.Receive()));
  kelcore::InterfacePtr<image::IImage> image;
  KEL::CheckResult(store.Images()->Scale(file.Get(), box.m_width, box.m_height, image::kFilterGood,
                                         image::kScaleKeepAspect, 0, image.Receive()));
  return image;
}

}  // namespace

// The table expands to one test per kind, so a new kind needs no change here. An unknown kind
// gives 0 x 0 just as the original does; CheckKind has to tell them apart.
engines::Size KindBox(int32 kind) {
#define REPOS_KIND_BOX(name, code, side, ...) \
  if (kind == code) return {side, side};
  REPOS_IMAGE_KINDS(REPOS_KIND_BOX)
#undef REPOS_KIND_BOX
  return {0, 0};
}

bool IsCachedKind(int32 kind) {
#define REPOS_KIND_CACHED(name, code, side, cached, ...) \
  if (kind == code) return cached;
  REPOS_IMAGE_KINDS(REPOS_KIND_CACHED)
#undef REPOS_KIND_CACHED
  return false;
}

// Relies on the kind codes running from 0 to kImageKindCount - 1 without gaps.
void CheckKind(int32 kind) {
  if (kind < 0 || kind >= kImageKindCount) KEL::ThrowInvalidArg();
}

kelcore::InterfacePtr<image::IImage> PictureImage(Store& store, const PictureRecord& picture, int32 kind) {
  CheckKind(kind);
  const std::wstring path = JoinPath(picture.m_folder, picture.m_fileName);
  FileStamp stamp;
  // The stamp is taken before the file is read. If the file changes in between, the entry carries
  // the older stamp, and the next call finds a mismatch and makes the image again.
  if (!StampOf(path, &stamp)) KEL::ThrowComError(IMAGE_E_READ_FAILED);
  const bool cachedKind = IsCachedKind(kind);
  if (cachedKind) {
    CachedImage cached = ReadCached(store, picture.m_id, kind, true);
    // Size and time must both match: an entry made at 5000 bytes and time 100 is not used for a
    // file of 5000 bytes and time 200.
    if (cached.m_found && SameStamp(cached.m_stamp, stamp)) {
      kelcore::InterfacePtr<image::IImage> image;
      if (KEL_SUCCEEDED(store.Codec()->DecodeImage(cached.m_data.data(), static_cast<uint32>(cached.m_data.size()),
                                                   0, 0, image.Receive())))
        return image;
      // A cache entry that does not decode is made again below.
    }
  }
  const engines::Size box = KindBox(kind);
  kelcore::InterfacePtr<image::IImage> image;
  // The recursion goes one level deep, as the inner call asks for kImageThumbnail and so takes the
  // other branch.
  if (kind == kImageSmallThumbnail) {
    // Made from the thumbnail, which is cached on the way.
    kelcore::InterfacePtr<image::IImage> thumbnail = PictureImage(store, picture, kImageThumbnail);
    KEL::CheckResult(store.Processor()->ScaleImage(thumbnail.Get(), box.m_width, box.m_height, image::kFilterGood,
                                                   image::kScaleKeepAspect, image.Receive()));
  } else {
    image = FromFile(store, path, box);
    if (cachedKind) {
      // The cache keeps no alpha: transparent parts go over white, the
      // background the views show them on, instead of turning black.
      kelcore::InterfacePtr<image::IImage> shown;
      KEL::CheckResult(store.Processor()->Convert(image.Get(), image::kConvertDisplay, shown.Receive()));
      // The converted image is also the one returned, so the first caller sees the same white
      // background as later callers served from the cache.
      image = shown;
    }
  }
  if (cachedKind) {
    try {
      WriteCached(store, picture.m_id, kind, stamp, image.Get());
    } catch (...) {
      // The image is good even when the cache cannot keep it.
      KEL::ReportExceptionOnce("repos", "caching a picture's image");
    }
  }
  return image;
}

bool ImageCached(Store& store, const PictureRecord& picture, int32 kind) {
  CheckKind(kind);
  if (!IsCachedKind(kind)) return false;
  CachedImage cached = ReadCached(store, picture.m_id, kind, false);
  // Compares with the record, not with the file on disk. If the record says time 100 and the file
  // now has time 200, PictureImage stores an entry with 200, and the answer here is false until
  // the record holds 200 as well.
  return cached.m_found && cached.m_stamp.m_size == picture.m_fileSize && cached.m_stamp.m_time == picture.m_fileTime;
}

}  // namespace repos
