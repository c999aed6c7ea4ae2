// A repository of the repos module in a profile folder of the test's own,
// seeded with categories and albums over folders of JPEGs the test writes,
// served on the local connection of a net node as the program does it, and
// wrapped in ui.dll's repository dispatch object for the views.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "net/node.h"
#include "pictures.h"
#include "repos/repository.h"
#include "ui.h"
#include "winkit/com_ptr.h"

namespace pagestest {

// What the seeding made, by name.
struct SeededAlbum {
  std::string name;
  int64 id = -1;
  kelcore::InterfacePtr<repos::IAlbum> album;
};
struct SeededCategory {
  std::string name;
  int64 id = -1;
  kelcore::InterfacePtr<repos::ICategory> category;
  std::vector<SeededAlbum> albums;  // in the repository's order
};

// Colours of the seeded pictures and cover, as B | G << 8 | R << 16.
inline constexpr uint32_t kHarbourColour = 0xD03020;  // red
inline constexpr uint32_t kTowerColour = 0x2040C0;    // blue
inline constexpr uint32_t kGardenColour = 0x30A040;   // green
inline constexpr uint32_t kCoverColour = 0xE0A010;    // orange
inline const char kHostileName[] = "<img src=x onerror=\"window.external.notifyAction(666)\">";

class SeededRepository {
 public:
  // Main category: album "Garden" (one green picture). "Family" (password
  // access): the album named kHostileName over an empty folder. "Travel"
  // (public): "Summer" with harbour.jpg (red, 240 x 160, shared) and
  // tower.jpg (blue, 160 x 240), and an orange cover.
  SeededRepository();
  ~SeededRepository();
  bool Ready() const { return m_ready; }

  repos::IRepository* Repository() const { return m_repository.Get(); }
  IRepositoryDispatch* Dispatch() const { return m_dispatch.Get(); }
  // "<address>:<port>" of the node's local connection.
  const std::wstring& ImageHost() const { return m_imageHost; }
  // The main category first, then the others, as the repository lists them.
  const std::vector<SeededCategory>& Categories() const { return m_categories; }
  const SeededCategory& Category(const std::string& name) const;
  const SeededAlbum& Album(const std::string& name) const;
  kelcore::InterfacePtr<repos::IPicture> Picture(const std::string& fileName) const;

 private:
  bool Seed();
  kelcore::InterfacePtr<repos::IAlbum> MakeAlbum(const std::wstring& folder, const std::string& name, int64 category);

  enginetest::TempFolder m_profile;
  enginetest::TempFolder m_garden;
  enginetest::TempFolder m_family;
  enginetest::TempFolder m_summer;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  kelcore::InterfacePtr<net::INode> m_node;
  winkit::ComPtr<IRepositoryDispatch> m_dispatch;
  std::wstring m_imageHost;
  std::vector<SeededCategory> m_categories;
  bool m_ready = false;
};

std::string NameOf(repos::IResource* resource);
int64 IdOf(repos::IResource* resource);

}  // namespace pagestest
