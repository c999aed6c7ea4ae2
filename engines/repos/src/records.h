// The stored records of categories, albums and pictures, and reading them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engines/sqlite_db.h"
#include "repos/constants.h"

namespace repos {

struct CategoryRecord {
  int64 m_id = -1;
  int32 m_type = kCategoryUser;
  std::string m_name;
  std::string m_brief;
  uint32 m_authorize = kAuthorizePublic;
  std::vector<unsigned char> m_password;  // encrypted; empty for none
  std::string m_hint;
  int32 m_revision = 0;
};

struct AlbumRecord {
  int64 m_id = -1;
  int64 m_categoryId = kMainCategoryId;
  std::string m_name;
  std::string m_brief;
  std::string m_location;  // the folder, native form
  int32 m_sortMethod = kSortByName;
  int32 m_sortDirection = kSortAscending;
  bool m_hasCover = false;
  int64 m_createTime = 0;
  int64 m_modifiedTime = 0;
  bool m_locationValid = true;  // as the last scan found it
  int32 m_revision = 0;
};

struct PictureRecord {
  int64 m_id = -1;
  int64 m_albumId = -1;
  std::string m_folder;  // the album's folder when loaded
  std::string m_fileName;
  std::string m_name;
  std::string m_brief;
  int64 m_fileSize = 0;
  int64 m_fileTime = 0;
  int32 m_format = -1;
  uint32 m_width = 0;
  uint32 m_height = 0;
  bool m_shared = false;
  int32 m_revision = 0;
};

std::optional<CategoryRecord> LoadCategory(engines::Database& db, int64 id);
// By access mask, the main category left out, in name order.
std::vector<CategoryRecord> LoadCategories(engines::Database& db, uint32 mask);

std::optional<AlbumRecord> LoadAlbum(engines::Database& db, int64 id);
// All albums (category < 0) or a category's, in name order.
std::vector<AlbumRecord> LoadAlbums(engines::Database& db, int64 category);

std::optional<PictureRecord> LoadPicture(engines::Database& db, int64 id);
// An album's pictures of a set (kPictures*), in the album's sort order.
std::vector<PictureRecord> LoadPictures(engines::Database& db, int64 albumId, uint32 set);
uint32 CountPictures(engines::Database& db, int64 albumId, uint32 set);

bool ValidAuthorizeMethod(uint32 method);
// The stored access as the repository gives it: a value that is none of
// the four (a damaged database) counts as kAuthorizePrivate, in SQL too.
uint32 EffectiveAuthorizeMethod(int64 stored);
inline constexpr char kEffectiveAuthorizeSql[] =
    "(CASE WHEN authorize IN (1, 2, 4, 32768) THEN authorize ELSE 32768 END)";
// kPictures* flags; another value throws 0x80070057.
void CheckPictureSet(uint32 set);

}  // namespace repos
