/*
 * Builds a small picture repository on disk for the page tests and keeps it open for the life of
 * the fixture. The constructor runs Seed, which opens the repository, writes the JPEGs, creates
 * categories and albums over their folders, takes a snapshot of the result by name and ID, then
 * starts the node and the dispatch object over the same repository. Each step needs the ones
 * before it, and a failed step ends the seeding and leaves Ready() false. The destructor undoes
 * the work in reverse and closes the repository last.
 */
#include "seeded_repository.h"

#include <gtest/gtest.h>

#include "engine_environment.h"
#include "image/image.h"
#include "kelaux/path.h"
#include "kelhelpers/strings.h"
#include "ui/exports.h"

namespace pagestest {
namespace {

// An empty result means either empty input or a failed conversion, and the caller can't tell
// which.
std::string Utf8(const std::wstring& text) {
  KEL::LocalWideString wide(text.c_str());
  KEL::LocalString out;
  if (KEL_FAILED(KEL_WStringToString(&wide.Get(), KEL_ENCODING_UTF8, out.Ptr()))) return std::string();
  return std::string(out.Data(), out.Length());
}

// Returns null when the path service is absent or refuses the text; MakeAlbum tests for that
// before it creates anything.
kelcore::InterfacePtr<IPath> PathOf(const std::wstring& folder) {
  auto paths = enginetest::Service<IPathService>(KEL_PATH_SERVICE_CID);
  kelcore::InterfacePtr<IPath> path;
  if (!paths) return path;
  KEL::LocalString text(Utf8(folder).c_str());
  if (KEL_FAILED(paths->CreateFromString(&text.Get(), path.Receive()))) path.Reset();
  return path;
}

void WriteJpeg(const std::wstring& path, uint32_t width, uint32_t height, uint32_t colour) {
  enginetest::WriteBytes(path, enginetest::JpegBytes(width, height, [colour](uint32_t, uint32_t) {
                           // The OR sets the alpha byte, so 0x30A040 becomes 0xFF30A040. The
                           // coordinates are ignored, which gives a picture of one colour.
                           return colour | 0xFF000000u;
                         }));
}

// Takes ownership of an array returned by the repository: the elements move into owning pointers
// first, then the array itself is freed. The caller must not touch the array or release its
// elements afterwards.
template <class I>
std::vector<kelcore::InterfacePtr<I>> Take(uint32 count, I** array) {
  std::vector<kelcore::InterfacePtr<I>> out;
  for (uint32 i = 0; i < count; ++i) out.push_back(kelcore::InterfacePtr<I>::Adopt(array[i]));
  KEL_Free(array);
  return out;
}

// The category must not be null. If GetAlbums fails, the album list just stays empty and no error
// is reported.
SeededCategory Described(kelcore::InterfacePtr<repos::ICategory> category) {
  SeededCategory out;
  out.name = NameOf(category.Get());
  out.id = IdOf(category.Get());
  uint32 count = 0;
  repos::IAlbum** albums = nullptr;
  if (KEL_SUCCEEDED(category->GetAlbums(&count, &albums))) {
    for (auto& album : Take(count, albums)) out.albums.push_back({NameOf(album.Get()), IdOf(album.Get()), album});
  }
  out.category = category;
  return out;
}

}  // namespace

std::string NameOf(repos::IResource* resource) {
  KEL::LocalString name;
  if (!resource || KEL_FAILED(resource->GetName(name.Ptr()))) return std::string();
  return std::string(name.Data(), name.Length());
}

// A null resource gives -2, which differs from the -1 that an unfilled SeededAlbum or
// SeededCategory holds.
int64 IdOf(repos::IResource* resource) {
  int64 id = -2;
  if (resource) resource->GetId(&id);
  return id;
}

SeededRepository::SeededRepository() { m_ready = Seed(); }

// Seeding may have stopped early, so the node and repository are tested for null. The snapshot
// holds category and album pointers and is cleared before Close. The temporary folders are
// declared first in the class, so they are destroyed after the repository pointer is released.
SeededRepository::~SeededRepository() {
  m_dispatch.Reset();
  // The node lets go of the repository before it closes.
  if (m_node) m_node->Shutdown();
  m_node.Reset();
  m_categories.clear();
  if (m_repository) m_repository->Close(0);
}

bool SeededRepository::Seed() {
  m_repository = enginetest::Create<repos::IRepository>(repos::kRepositoryCid);
  if (!m_repository || KEL_FAILED(m_repository->Open(enginetest::FileAt(m_profile.Path()).Get(), 0, 0))) return false;

  // The files must exist before the albums are made: harbour.jpg is looked up soon after, with no
  // other step that would add it. The Family folder gets no file.
  WriteJpeg(m_garden / L"garden.jpg", 200, 150, kGardenColour);
  WriteJpeg(m_summer / L"harbour.jpg", 240, 160, kHarbourColour);
  WriteJpeg(m_summer / L"tower.jpg", 160, 240, kTowerColour);

  auto family = enginetest::Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
  auto travel = enginetest::Create<repos::ICategoryInfo>(repos::kCategoryInfoCid);
  if (!family || !travel) return false;
  KEL::LocalString familyName("Family"), travelName("Travel"), password("s3cret"), brief("Trips with friends.");
  family->SetName(&familyName.Get());
  family->SetAuthorizeMethod(repos::kAuthorizePassword);
  family->SetPassword(&password.Get());
  travel->SetName(&travelName.Get());
  travel->SetBrief(&brief.Get());
  travel->SetAuthorizeMethod(repos::kAuthorizePublic);
  kelcore::InterfacePtr<repos::ICategory> familyCategory, travelCategory, main;
  if (KEL_FAILED(m_repository->CreateCategory(family.Get(), nullptr, familyCategory.Receive())) ||
      KEL_FAILED(m_repository->CreateCategory(travel.Get(), nullptr, travelCategory.Receive())) ||
      KEL_FAILED(m_repository->GetMainCategory(main.Receive()))) {
    return false;
  }
  // The Family album's name is HTML markup, so a page that inserted it as markup instead of text
  // would create an image element and call notifyAction.
  if (!MakeAlbum(m_garden.Path(), "Garden", IdOf(main.Get())) ||
      !MakeAlbum(m_family.Path(), kHostileName, IdOf(familyCategory.Get()))) {
    return false;
  }
  kelcore::InterfacePtr<repos::IAlbum> summer = MakeAlbum(m_summer.Path(), "Summer", IdOf(travelCategory.Get()));
  if (!summer) return false;
  // An orange cover, and the harbour shared.
  auto images = enginetest::Service<image::IImageService>(image::kImageServiceCid);
  kelcore::InterfacePtr<image::IImage> cover;
  // Adds full alpha: 0xE0A010 becomes 0xFFE0A010.
  uint32_t bgra = kCoverColour | 0xFF000000u;
  if (!images || KEL_FAILED(images->CreateImage(320, 240, 32, 0, bgra, 0, cover.Receive())) ||
      KEL_FAILED(summer->SetCover(cover.Get()))) {
    return false;
  }
  kelcore::InterfacePtr<repos::IPicture> harbour = Picture("harbour.jpg");
  if (!harbour || KEL_FAILED(harbour->SetShare(1)) || KEL_FAILED(harbour->Commit())) return false;

  // What the pages list: the main category, then the others in the repository's order.
  m_categories.push_back(Described(main));
  uint32 count = 0;
  repos::ICategory** categories = nullptr;
  // Nothing here filters out duplicates, so a single entry for the main category depends on this
  // list leaving it out.
  if (KEL_FAILED(m_repository->GetCategories(repos::kAuthorizeAny, &count, &categories))) return false;
  for (auto& category : Take(count, categories)) m_categories.push_back(Described(category));

  // The node serves the images on its local connection, as for the program's views.
  KEL::CreateByCid(net::kNodeCid, m_node.Receive());
  if (!m_node || KEL_FAILED(m_node->Startup(m_repository.Get()))) return false;
  KEL::LocalString host;
  if (KEL_FAILED(m_node->GetLocalConnectionHost(host.Ptr()))) return false;
  // Widens char by char, which is enough for the ASCII of an address and port.
  m_imageHost.assign(host.Data(), host.Data() + host.Length());

  if (FAILED(UICreateRepositoryDispatch(m_dispatch.Receive())) || !m_dispatch ||
      FAILED(static_cast<IBaseDispatch*>(m_dispatch.Get())->put_Handle(m_repository.Get()))) {
    return false;
  }
  return true;
}

kelcore::InterfacePtr<repos::IAlbum> SeededRepository::MakeAlbum(const std::wstring& folder, const std::string& name,
                                                                 int64 category) {
  kelcore::InterfacePtr<repos::IAlbum> album;
  auto info = enginetest::Create<repos::IAlbumInfo>(repos::kAlbumInfoCid);
  kelcore::InterfacePtr<IPath> location = PathOf(folder);
  if (!info || !location) return album;
  KEL::LocalString text(name.c_str());
  info->SetName(&text.Get());
  info->SetLocation(location.Get());
  info->SetCategoryId(category);
  if (KEL_FAILED(m_repository->CreateAlbum(info.Get(), nullptr, album.Receive()))) album.Reset();
  return album;
}

// Call only when Ready() is true. An unknown name records a test failure and returns the first
// category, so the caller still gets a valid reference; front() needs a list that isn't empty.
const SeededCategory& SeededRepository::Category(const std::string& name) const {
  for (const SeededCategory& category : m_categories) {
    if (category.name == name) return category;
  }
  ADD_FAILURE() << "no category " << name;
  return m_categories.front();
}

// The fallback also needs an album in the first category, which is Garden in the main category
// after a full seeding.
const SeededAlbum& SeededRepository::Album(const std::string& name) const {
  for (const SeededCategory& category : m_categories) {
    for (const SeededAlbum& album : category.albums) {
      if (album.name == name) return album;
    }
  }
  ADD_FAILURE() << "no album " << name;
  return m_categories.front().albums.front();
}

// Searches the repository itself, not m_categories, because Seed calls this before that list is
// filled. An album whose pictures can't be listed is skipped, and no match gives null without
// recording a failure.
kelcore::InterfacePtr<repos::IPicture> SeededRepository::Picture(const std::string& fileName) const {
  uint32 albumCount = 0;
  repos::IAlbum** albums = nullptr;
  if (KEL_SUCCEEDED(m_repository->GetAlbums(&albumCount, &albums))) {
    for (auto& album : Take(albumCount, albums)) {
      uint32 count = 0;
      repos::IPicture** pictures = nullptr;
      if (KEL_FAILED(album->GetPictures(repos::kPicturesAll, &count, &pictures))) continue;
      for (auto& picture : Take(count, pictures)) {
        KEL::LocalString name;
        if (KEL_SUCCEEDED(picture->GetFileName(name.Ptr())) && std::string(name.Data(), name.Length()) == fileName) {
          return picture;
        }
      }
    }
  }
  return kelcore::InterfacePtr<repos::IPicture>();
}

}  // namespace pagestest
