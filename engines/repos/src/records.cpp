/*
 * Reads category, album and picture rows into records. The column lists fix the order of the
 * result columns and the From functions read them by position, so the two must change together.
 * The Load functions add the condition and the order, and prepare, bind and step the query.
 * Loading one row gives an empty optional when the id is unknown. Access values are normalized on
 * reading, and the mask query applies the same rule in SQL.
 */
#include "records.h"

#include <string>

namespace repos {
namespace {

using engines::Database;
using engines::Statement;

const char kCategoryColumns[] = "id, type, name, brief, authorize, password, hint, revision FROM categories";
// The cover is selected only as present or not, which spares loading its blob with each album.
const char kAlbumColumns[] =
    "id, category_id, name, brief, location, sort_method, sort_direction, cover IS NOT NULL, create_time, "
    "modified_time, location_valid, revision FROM albums";
// The folder is taken from the album by an inner join, so a picture whose album row is missing is
// not returned. The aliases p and a are used by the conditions and sort orders added later.
const char kPictureColumns[] =
    "p.id, p.album_id, a.location, p.file_name, p.name, p.brief, p.file_size, p.file_time, p.format, p.width, "
    "p.height, p.shared, p.revision FROM pictures p JOIN albums a ON a.id = p.album_id";

CategoryRecord CategoryFrom(const Statement& s) {
  CategoryRecord r;
  r.m_id = s.Int64(0);
  r.m_type = s.Int32(1);
  r.m_name = s.Text(2);
  r.m_brief = s.Text(3);
  r.m_authorize = EffectiveAuthorizeMethod(s.Int64(4));
  r.m_password = s.Blob(5);
  r.m_hint = s.Text(6);
  r.m_revision = s.Int32(7);
  return r;
}

AlbumRecord AlbumFrom(const Statement& s) {
  AlbumRecord r;
  r.m_id = s.Int64(0);
  r.m_categoryId = s.Int64(1);
  r.m_name = s.Text(2);
  r.m_brief = s.Text(3);
  r.m_location = s.Text(4);
  r.m_sortMethod = s.Int32(5);
  r.m_sortDirection = s.Int32(6);
  r.m_hasCover = s.Int64(7) != 0;
  r.m_createTime = s.Int64(8);
  r.m_modifiedTime = s.Int64(9);
  r.m_locationValid = s.Int64(10) != 0;
  r.m_revision = s.Int32(11);
  return r;
}

PictureRecord PictureFrom(const Statement& s) {
  PictureRecord r;
  r.m_id = s.Int64(0);
  r.m_albumId = s.Int64(1);
  r.m_folder = s.Text(2);
  r.m_fileName = s.Text(3);
  r.m_name = s.Text(4);
  r.m_brief = s.Text(5);
  r.m_fileSize = s.Int64(6);
  r.m_fileTime = s.Int64(7);
  r.m_format = s.Int32(8);
  r.m_width = static_cast<uint32>(s.Int64(9));
  r.m_height = static_cast<uint32>(s.Int64(10));
  r.m_shared = s.Int64(11) != 0;
  r.m_revision = s.Int32(12);
  return r;
}

// The WHERE part for a picture set.
const char* SetCondition(uint32 set) {
  // The default stands for kPicturesAll: both callers run CheckPictureSet first, so no unknown
  // value gets here.
  switch (set) {
    case kPicturesShared: return " AND p.shared <> 0";
    case kPicturesUnshared: return " AND p.shared = 0";
    default: return "";
  }
}

}  // namespace

// Accepts exactly one method, not a combination: 1 | 2 = 3 is refused.
bool ValidAuthorizeMethod(uint32 method) {
  return method == kAuthorizePublic || method == kAuthorizePassword || method == kAuthorizeRequest ||
         method == kAuthorizePrivate;
}

uint32 EffectiveAuthorizeMethod(int64 stored) {
  // The range is checked before narrowing. Otherwise a stored 0x100000001 would be cut to 1 and
  // pass as a valid method; here it becomes kAuthorizePrivate, as do -1 and 3.
  if (stored >= 0 && stored <= 0xFFFFFFFFLL && ValidAuthorizeMethod(static_cast<uint32>(stored))) {
    return static_cast<uint32>(stored);
  }
  return kAuthorizePrivate;
}

void CheckPictureSet(uint32 set) {
  if (set != kPicturesShared && set != kPicturesUnshared && set != kPicturesAll) KEL::ThrowInvalidArg();
}

std::optional<CategoryRecord> LoadCategory(Database& db, int64 id) {
  Statement s = db.Prepare((std::string("SELECT ") + kCategoryColumns + " WHERE id = ?").c_str());
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return CategoryFrom(s);
}

std::vector<CategoryRecord> LoadCategories(Database& db, uint32 mask) {
  // The mask is tested against the normalized access: a row stored as 3 counts as 32768, so it is
  // left out for mask 3 and found for mask 32768. The id settles the order of equal names.
  Statement s = db.Prepare((std::string("SELECT ") + kCategoryColumns +
                            " WHERE type <> 0 AND (" + kEffectiveAuthorizeSql +
                            " & ?) <> 0 ORDER BY name COLLATE NOCASE, id")
                               .c_str());
  s.Bind(1, mask);
  std::vector<CategoryRecord> out;
  while (s.Step()) out.push_back(CategoryFrom(s));
  return out;
}

std::optional<AlbumRecord> LoadAlbum(Database& db, int64 id) {
  Statement s = db.Prepare((std::string("SELECT ") + kAlbumColumns + " WHERE id = ?").c_str());
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return AlbumFrom(s);
}

std::vector<AlbumRecord> LoadAlbums(Database& db, int64 category) {
  std::string sql = std::string("SELECT ") + kAlbumColumns;
  // The placeholder and the later Bind depend on the same test and must stay together.
  if (category >= 0) sql += " WHERE category_id = ?";
  sql += " ORDER BY name COLLATE NOCASE, id";
  Statement s = db.Prepare(sql.c_str());
  if (category >= 0) s.Bind(1, category);
  std::vector<AlbumRecord> out;
  while (s.Step()) out.push_back(AlbumFrom(s));
  return out;
}

std::optional<PictureRecord> LoadPicture(Database& db, int64 id) {
  Statement s = db.Prepare((std::string("SELECT ") + kPictureColumns + " WHERE p.id = ?").c_str());
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return PictureFrom(s);
}

std::vector<PictureRecord> LoadPictures(Database& db, int64 albumId, uint32 set) {
  CheckPictureSet(set);
  std::optional<AlbumRecord> album = LoadAlbum(db, albumId);
  // An unknown album is an error, unlike an album without pictures, which gives an empty list.
  if (!album) KEL::ThrowComError(REPOS_E_NOT_FOUND);
  // Name order also serves any sort method not handled below. The order is chosen from fixed
  // strings, so no stored text enters the SQL.
  const char* order = "p.name COLLATE NOCASE";
  if (album->m_sortMethod == kSortBySize) order = "p.file_size";
  if (album->m_sortMethod == kSortByModificationTime) order = "p.file_time";
  // Shared pictures by size, descending, give "WHERE p.album_id = ? AND p.shared <> 0 ORDER BY
  // p.file_size DESC, p.id". DESC applies to the first key only; ties go by rising id.
  std::string sql = std::string("SELECT ") + kPictureColumns + " WHERE p.album_id = ?" + SetCondition(set) +
                    " ORDER BY " + order + (album->m_sortDirection == kSortDescending ? " DESC" : "") + ", p.id";
  Statement s = db.Prepare(sql.c_str());
  s.Bind(1, albumId);
  std::vector<PictureRecord> out;
  while (s.Step()) out.push_back(PictureFrom(s));
  return out;
}

// Does not look the album up, so an unknown id counts 0 where LoadPictures throws.
uint32 CountPictures(Database& db, int64 albumId, uint32 set) {
  CheckPictureSet(set);
  Statement s = db.Prepare((std::string("SELECT count(*) FROM pictures p WHERE p.album_id = ?") + SetCondition(set)).c_str());
  s.Bind(1, albumId);
  return s.Step() ? static_cast<uint32>(s.Int64(0)) : 0;
}

}  // namespace repos
