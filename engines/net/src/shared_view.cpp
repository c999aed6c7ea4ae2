/*
 * Answers the requests of the personal page from the repository. Answer picks a handler by the
 * "what" field; the handler checks its fields, looks up the category, album or picture, decides
 * what the visitor may see and appends records or a JPEG to the body. Password hands out an unlock
 * token for a category, and later requests bring such tokens back in "unlocked", where Unlocks
 * parses them and VisitorAccess checks them. Refusals are plain status codes, and an exception
 * from a handler becomes a 500 in Answer.
 */
#include "shared_view.h"

#include <windows.h>

#include <ctime>
#include <vector>

#include "image/image.h"
#include "kelhelpers/errors.h"
#include "kelhelpers/strings.h"
#include "net_log.h"
#include "text_fields.h"

namespace net {

namespace {

using CategoryPtr = kelcore::InterfacePtr<repos::ICategory>;
using AlbumPtr = kelcore::InterfacePtr<repos::IAlbum>;
using PicturePtr = kelcore::InterfacePtr<repos::IPicture>;
using ImagePtr = kelcore::InterfacePtr<image::IImage>;

constexpr int32 kJpegQuality = 85;
// The kinds of access under which a category is shown at all; it serves both as the query mask in
// Home and as the test on a single category.
constexpr uint32 kVisibleAccess = repos::kAuthorizePublic | repos::kAuthorizePassword | repos::kAuthorizeRequest;

// A list as the repository returns it, each element adopted.
template <class I>
std::vector<kelcore::InterfacePtr<I>> Adopted(uint32 count, I** array) {
  // Takes over both the references in the array and the array itself, so callers must not release
  // either. A null array gives an empty list.
  std::vector<kelcore::InterfacePtr<I>> list;
  for (uint32 i = 0; i < count && array; ++i) list.push_back(kelcore::InterfacePtr<I>::Adopt(array[i]));
  if (array) KEL_Free(array);
  return list;
}

template <class I>
kelcore::InterfacePtr<I> ImageModule(const qvID& cid) {
  kelcore::InterfacePtr<I> object;
  qvIServiceManager* services = nullptr;
  if (KEL_FAILED(KEL_GetServices(&services)) || !services) KEL::ThrowComError(KEL_E_FAIL);
  qvresult got = services->GetService(cid, I::kIID, object.ReceiveVoid());
  // Released before the result is looked at, so the failing path gives it back too.
  services->Release();
  if (KEL_FAILED(got) || !object) KEL::ThrowComError(KEL_E_FAIL);
  return object;
}

std::string TextField(repos::IResource* resource, qvresult (__stdcall repos::IResource::*get)(qvStringContainer*)) {
  KEL::LocalString text;
  KEL::CheckResult((resource->*get)(text.Ptr()));
  return TextOf(&text.Get());
}

int64 IdOf(repos::IResource* resource) {
  int64 id = -1;
  KEL::CheckResult(resource->GetId(&id));
  return id;
}

// The category's access; a stored value that is none of the four counts
// as private.
uint32 AccessOf(repos::ICategory* category) {
  uint32 method = repos::kAuthorizePrivate;
  KEL::CheckResult(category->GetAuthorizeMethod(&method));
  switch (method) {
    case repos::kAuthorizePublic:
    case repos::kAuthorizePassword:
    case repos::kAuthorizeRequest:
      return method;
    default:
      return repos::kAuthorizePrivate;
  }
}

uint32 SharedCount(repos::IAlbum* album) {
  uint32 count = 0;
  KEL::CheckResult(album->GetPictureCount(repos::kPicturesShared, &count));
  return count;
}

// The upper bound lies below the int64 limit of about 9.2 * 10^18, so an accepted id fits;
// negative ids are refused.
bool FieldId(const Message& ask, const char* name, int64& id) {
  return FieldNumber(ask, name, 0, 999999999999999999LL, id);
}

int64 SecondsNow() { return static_cast<int64>(std::time(nullptr)); }

void AddCategory(repos::ICategory* category, std::string& body) {
  uint32 method = AccessOf(category);
  Fields fields = {{"id", std::to_string(IdOf(category))},
                   {"name", TextField(category, &repos::IResource::GetName)},
                   {"access", std::to_string(method)},
                   {"brief", TextField(category, &repos::IResource::GetBrief)}};
  // The hint goes out while the category is still locked, because the visitor needs it to enter
  // the password.
  if (method == repos::kAuthorizePassword) {
    KEL::LocalString hint;
    KEL::CheckResult(category->GetPasswordHint(hint.Ptr()));
    fields.emplace_back("hint", TextOf(&hint.Get()));
  }
  body += EncodeRecord("CATEGORY", fields);
}

// The cover flag is "1" exactly when something is shared, which is also when Cover has a picture
// to serve.
void AddAlbum(repos::IAlbum* album, int64 categoryId, uint32 shared, std::string& body) {
  body += EncodeRecord("ALBUM", {{"id", std::to_string(IdOf(album))},
                                 {"category", std::to_string(categoryId)},
                                 {"name", TextField(album, &repos::IResource::GetName)},
                                 {"brief", TextField(album, &repos::IResource::GetBrief)},
                                 {"cover", shared ? "1" : "0"},
                                 {"count", std::to_string(shared)}});
}

// The category's albums that share something.
void AddAlbums(repos::ICategory* category, std::string& body) {
  uint32 count = 0;
  repos::IAlbum** array = nullptr;
  KEL::CheckResult(category->GetAlbums(&count, &array));
  const int64 categoryId = IdOf(category);
  // The temporary list lives until the loop ends and holds a reference to each album that long.
  // Albums without shared pictures are left out, so their names do not show.
  for (const AlbumPtr& album : Adopted(count, array)) {
    uint32 shared = SharedCount(album.Get());
    if (shared) AddAlbum(album.Get(), categoryId, shared, body);
  }
}

// Stops at the first album that shares something; Home uses it to leave out a main category with
// nothing to show.
bool HasSharedAlbums(repos::ICategory* category) {
  uint32 count = 0;
  repos::IAlbum** array = nullptr;
  KEL::CheckResult(category->GetAlbums(&count, &array));
  for (const AlbumPtr& album : Adopted(count, array)) {
    if (SharedCount(album.Get())) return true;
  }
  return false;
}

// The picture's image of the repository's `kind` as a JPEG.
int PictureJpeg(repos::IPicture* picture, int32 kind, std::string& body) {
  ImagePtr image;
  KEL::CheckResult(picture->GetImage(kind, image.Receive()));
  // A call that succeeds without an image means there is none of this kind, which is a 404 and not
  // an error.
  if (!image) return 404;
  kelcore::InterfacePtr<image::IImageCodec> codec = ImageModule<image::IImageCodec>(image::kImageServiceCid);
  void* data = nullptr;
  uint32 size = 0;
  KEL::CheckResult(codec->EncodeJpeg(image.Get(), kJpegQuality, &data, &size));
  // The encoder's buffer is copied into the body because it is given back on the next line.
  body.assign(static_cast<const char*>(data), size);
  KEL_Free(data);
  return 200;
}

std::vector<PicturePtr> SharedPictures(repos::IAlbum* album) {
  uint32 count = 0;
  repos::IPicture** array = nullptr;
  KEL::CheckResult(album->GetPictures(repos::kPicturesShared, &count, &array));
  return Adopted(count, array);
}

}  // namespace

int SharedView::Answer(const Message& ask, std::string& body) const {
  // The handlers append to the body, so it has to start empty.
  body.clear();
  try {
    const std::string* what = ask.Find("what");
    if (!what) return 400;
    if (*what == "home") return Home(body);
    if (*what == "category") return Category(ask, body);
    if (*what == "album") return Album(ask, body);
    if (*what == "image") return Image(ask, body);
    if (*what == "cover") return Cover(ask, body);
    if (*what == "password") return Password(ask, body);
    return 400;
  } catch (...) {
    NET_LOG(NET_LOG_WARNING, "net: a request for the personal page failed with 0x%08x",
            static_cast<unsigned>(KEL::ResultFromException()));
    // A handler may have added records before it failed; a 500 must not carry half a list.
    body.clear();
    return 500;
  }
}

// `unlocked` holds "<category>:<token>" joined by ","; a category without
// a token is not unlocked.
bool SharedView::Unlocks(const Message& ask, std::map<int64, std::string>& tokens) const {
  // A missing or empty field is a valid request without tokens. "12:abc,7" gives one entry, 12
  // with "abc": the 7 must still be a valid id but unlocks nothing. One malformed id makes the
  // whole field invalid, and the callers answer 400.
  const std::string* text = ask.Find("unlocked");
  if (!text || text->empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = text->find(',', start);
    std::string part = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t colon = part.find(':');
    // Wrapped in a message of its own so that the id passes the same check as the ids in ordinary
    // fields.
    Message one;
    one.fields.emplace_back("id", part.substr(0, colon));
    int64 id = 0;
    if (!FieldId(one, "id", id)) return false;
    // Split at the first colon, so further colons stay in the token. When a category is named
    // twice, the later token replaces the earlier one.
    if (colon != std::string::npos) tokens[id] = part.substr(colon + 1);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

SharedView::Access SharedView::VisitorAccess(repos::ICategory* category,
                                             const std::map<int64, std::string>& tokens) const {
  uint32 method = AccessOf(category);
  if (method == repos::kAuthorizePublic) return Access::kOpen;
  // Categories on request are hidden here as well: Home and Category show their record, but the
  // albums and pictures in them answer 404.
  if (method != repos::kAuthorizePassword) return Access::kHidden;
  const int64 id = IdOf(category);
  auto token = tokens.find(id);
  // Without an unlock store no token can be checked, so a category with a password stays locked.
  if (token == tokens.end() || !m_unlocks) return Access::kLocked;
  KEL::LocalString stored;
  KEL::CheckResult(category->GetPassword(stored.Ptr()));
  std::string password = TextOf(&stored.Get());
  // The token is checked against the password stored now, together with the user and the category.
  // A category whose stored password is empty cannot be opened this way.
  bool valid = !password.empty() && m_unlocks->Valid(token->second, m_user, id, password, SecondsNow());
  Wipe(password);
  return valid ? Access::kOpen : Access::kLocked;
}

// Whether a visitor holding `tokens` may see the album (of the given id),
// and its category.
SharedView::Access SharedView::AlbumAccess(int64 id, const std::map<int64, std::string>& tokens, AlbumPtr& album,
                                           CategoryPtr& category) const {
  // On kHidden, album or category may still be null, so callers must return before using them.
  KEL::CheckResult(m_repository->GetAlbum(id, album.Receive()));
  if (!album) return Access::kHidden;
  KEL::CheckResult(album->GetCategory(category.Receive()));
  if (!category) return Access::kHidden;
  return VisitorAccess(category.Get(), tokens);
}

int SharedView::Home(std::string& body) const {
  CategoryPtr main;
  KEL::CheckResult(m_repository->GetMainCategory(main.Receive()));
  // The main category is listed first, and under stricter terms than those below: it must be
  // public and share at least one album.
  if (main && AccessOf(main.Get()) == repos::kAuthorizePublic && HasSharedAlbums(main.Get())) {
    AddCategory(main.Get(), body);
    AddAlbums(main.Get(), body);
  }
  uint32 count = 0;
  repos::ICategory** array = nullptr;
  KEL::CheckResult(m_repository->GetCategories(kVisibleAccess, &count, &array));
  for (const CategoryPtr& category : Adopted(count, array)) {
    const uint32 method = AccessOf(category.Get());
    // The access is read again for each category, because AccessOf turns values it does not know
    // into private, and such a category must not be listed.
    if (!(method & kVisibleAccess)) continue;
    AddCategory(category.Get(), body);
    // A category with a password or on request appears by its record alone; its albums are not
    // named here.
    if (method == repos::kAuthorizePublic) AddAlbums(category.Get(), body);
  }
  return 200;
}

int SharedView::Category(const Message& ask, std::string& body) const {
  int64 id = 0;
  std::map<int64, std::string> unlocked;
  if (!FieldId(ask, "category", id) || !Unlocks(ask, unlocked)) return 400;
  CategoryPtr category;
  KEL::CheckResult(m_repository->GetCategory(id, category.Receive()));
  if (!category) return 404;
  uint32 method = AccessOf(category.Get());
  if (!(method & kVisibleAccess)) return 404;
  // Added before the access is decided, so a 401 still brings the name and the hint that a
  // password form needs.
  AddCategory(category.Get(), body);
  // Must come before VisitorAccess, which counts this kind as hidden; the visitor gets the record
  // and no albums.
  if (method == repos::kAuthorizeRequest) return 200;
  if (VisitorAccess(category.Get(), unlocked) == Access::kLocked) return 401;
  AddAlbums(category.Get(), body);
  return 200;
}

int SharedView::Album(const Message& ask, std::string& body) const {
  int64 id = 0;
  std::map<int64, std::string> unlocked;
  if (!FieldId(ask, "album", id) || !Unlocks(ask, unlocked)) return 400;
  AlbumPtr album;
  CategoryPtr category;
  Access access = AlbumAccess(id, unlocked, album, category);
  if (access == Access::kHidden) return 404;
  // Counted first, so a locked category does not tell which albums exist.
  std::vector<PicturePtr> pictures = SharedPictures(album.Get());
  // An album that shares nothing gets the same 404 as one that does not exist.
  if (pictures.empty()) return 404;
  AddCategory(category.Get(), body);
  // Leaves with the category's record in the body but nothing about the album or its pictures.
  if (access == Access::kLocked) return 401;
  // The count comes from the list that is walked below, so it matches the number of PICTURE
  // records that follow.
  AddAlbum(album.Get(), IdOf(category.Get()), static_cast<uint32>(pictures.size()), body);
  for (const PicturePtr& picture : pictures) {
    uint32 width = 0, height = 0;
    KEL::CheckResult(picture->GetImageSize(repos::kImageNormal, &width, &height));
    body += EncodeRecord("PICTURE", {{"id", std::to_string(IdOf(picture.Get()))},
                                     {"name", TextField(picture.Get(), &repos::IResource::GetName)},
                                     {"width", std::to_string(width)},
                                     {"height", std::to_string(height)}});
  }
  return 200;
}

int SharedView::Image(const Message& ask, std::string& body) const {
  int64 id = 0;
  std::map<int64, std::string> unlocked;
  const std::string* size = ask.Find("size");
  if (!FieldId(ask, "picture", id) || !Unlocks(ask, unlocked) || !size) return 400;
  int32 kind;
  // Two sizes can be asked for by name; another name is a malformed request, refused before the
  // repository is touched.
  if (*size == "thumbnail") {
    kind = repos::kImageThumbnail;
  } else if (*size == "normal") {
    kind = repos::kImageNormal;
  } else {
    return 400;
  }
  PicturePtr picture;
  KEL::CheckResult(m_repository->GetPicture(id, picture.Receive()));
  if (!picture) return 404;
  int32 shared = 0;
  int64 albumId = -1;
  KEL::CheckResult(picture->GetShare(&shared));
  KEL::CheckResult(picture->GetAlbumId(&albumId));
  // Sharing is set per picture, so one that is not shared stays hidden even in an open album, with
  // the same 404 as an unknown id.
  if (!shared) return 404;
  AlbumPtr album;
  CategoryPtr category;
  Access access = AlbumAccess(albumId, unlocked, album, category);
  // Unlike Category and Album, a locked picture gives a bare 401 with an empty body.
  if (access != Access::kOpen) return access == Access::kLocked ? 401 : 404;
  return PictureJpeg(picture.Get(), kind, body);
}

int SharedView::Cover(const Message& ask, std::string& body) const {
  int64 id = 0;
  std::map<int64, std::string> unlocked;
  if (!FieldId(ask, "album", id) || !Unlocks(ask, unlocked)) return 400;
  AlbumPtr album;
  CategoryPtr category;
  Access access = AlbumAccess(id, unlocked, album, category);
  if (access == Access::kHidden) return 404;
  // The same order as in Album: an album without shared pictures is a 404 whether or not its
  // category is locked.
  std::vector<PicturePtr> pictures = SharedPictures(album.Get());
  if (pictures.empty()) return 404;
  if (access == Access::kLocked) return 401;
  // The album's own cover may be made of pictures that are not shared (the
  // wizard's collage takes the whole folder), so visitors see the first
  // shared picture instead.
  return PictureJpeg(pictures.front().Get(), repos::kImageThumbnail, body);
}

int SharedView::Password(const Message& ask, std::string& body) const {
  int64 id = 0;
  const std::string* given = ask.Find("password");
  if (!FieldId(ask, "category", id) || !given) return 400;
  CategoryPtr category;
  KEL::CheckResult(m_repository->GetCategory(id, category.Receive()));
  // A category that has no password to enter answers as if it did not exist.
  if (!category || AccessOf(category.Get()) != repos::kAuthorizePassword) return 404;
  if (!m_unlocks) return 500;
  // Tries are timed by the system's uptime, which does not jump when the clock is set; tokens use
  // calendar time from SecondsNow.
  const uint64 nowMs = GetTickCount64();
  // Asked before the stored password is read, so a refused try compares nothing and gets 429 even
  // when the password is right.
  if (!m_unlocks->MayTry(id, nowMs)) return 429;
  KEL::LocalString stored;
  KEL::CheckResult(category->GetPassword(stored.Ptr()));
  std::string expected = TextOf(&stored.Get());
  // Compared in full whatever differs, so the time does not tell how much matched.
  unsigned char differs = expected.size() != given->size() || expected.empty() ? 1 : 0;
  // The first flag already settles different lengths and an empty stored password. With "abc"
  // stored and "abcd" given it starts at 1, and index 3 wraps to 0 so that the loop stays inside
  // the shorter text. For an empty stored password the divisor is 1, which avoids a division by
  // zero.
  for (size_t i = 0; i < given->size(); ++i) {
    differs |= static_cast<unsigned char>((*given)[i] ^ expected[i % (expected.empty() ? 1 : expected.size())]);
  }
  if (differs) {
    Wipe(expected);
    // Recorded with the same time that MayTry was given.
    m_unlocks->WrongPassword(id, nowMs);
    return 403;
  }
  // Made from the same user, category and password that VisitorAccess later passes to Valid, so
  // the two calls must stay in step.
  body = EncodeRecord("UNLOCK", {{"token", m_unlocks->Token(m_user, id, expected, SecondsNow())},
                                 {"seconds", std::to_string(kUnlockSeconds)}});
  Wipe(expected);
  return 200;
}

}  // namespace net
