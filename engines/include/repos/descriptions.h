// Descriptions that new categories and albums are made from (created by
// class ID, filled by the wizards, handed to IRepository::CreateCategory and
// CreateAlbum). Plain values: getters of unset texts give empty texts.
#pragma once

#include "kel/ibase.h"
#include "repos/constants.h"

struct qvStringContainer;
struct IPath;

namespace image {
struct IImage;
}

namespace repos {

inline constexpr qvID kCategoryInfoCid = {0x68622A21, 0xB0A7, 0x4B21, {0xAB, 0x48, 0x7E, 0xFF, 0x8D, 0x3C, 0x96, 0x1F}};
inline constexpr const char* kCategoryInfoContractId = "@kel/tovemo/category-info;1";
inline constexpr qvID kAlbumInfoCid = {0x2FFDA157, 0x469E, 0x4BA1, {0xA4, 0x8B, 0x24, 0xE6, 0x3E, 0xF7, 0xCB, 0x12}};
inline constexpr const char* kAlbumInfoContractId = "@kel/tovemo/album-info;1";

// A new user category; the access kind starts as kAuthorizePublic.
struct ICategoryInfo : qvIBase {
  KEL_INTERFACE_ID(0x0013949A, 0xB6D2, 0x4517, 0x83, 0x5B, 0x94, 0x76, 0x71, 0x89, 0x31, 0x27);
  KEL_METHOD GetName(qvStringContainer* name) = 0;
  KEL_METHOD SetName(const qvStringContainer* name) = 0;
  KEL_METHOD GetBrief(qvStringContainer* brief) = 0;
  KEL_METHOD SetBrief(const qvStringContainer* brief) = 0;
  KEL_METHOD GetAuthorizeMethod(uint32* method) = 0;
  KEL_METHOD SetAuthorizeMethod(uint32 method) = 0;
  KEL_METHOD GetPassword(qvStringContainer* password) = 0;
  KEL_METHOD SetPassword(const qvStringContainer* password) = 0;
  KEL_METHOD GetPasswordHint(qvStringContainer* hint) = 0;
  KEL_METHOD SetPasswordHint(const qvStringContainer* hint) = 0;
};

// A new album over a folder; the category ID starts at -1 (the main
// category), the name empty (the folder's last segment), no location and no
// cover.
struct IAlbumInfo : qvIBase {
  KEL_INTERFACE_ID(0xB62BAB3E, 0x09BC, 0x49A4, 0xBE, 0xA8, 0xF6, 0xBA, 0xF1, 0x0A, 0x2F, 0x07);
  KEL_METHOD GetLocation(IPath** location) = 0;  // null when unset
  KEL_METHOD SetLocation(IPath* location) = 0;
  KEL_METHOD GetCategoryId(int64* id) = 0;
  KEL_METHOD SetCategoryId(int64 id) = 0;
  KEL_METHOD GetName(qvStringContainer* name) = 0;
  KEL_METHOD SetName(const qvStringContainer* name) = 0;
  KEL_METHOD GetBrief(qvStringContainer* brief) = 0;
  KEL_METHOD SetBrief(const qvStringContainer* brief) = 0;
  KEL_METHOD GetCover(image::IImage** cover) = 0;  // null when unset
  KEL_METHOD SetCover(image::IImage* cover) = 0;
};

}  // namespace repos
