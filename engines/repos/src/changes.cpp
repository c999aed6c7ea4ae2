/*
 * Collects change records per resource so that repeated reports about one ID end up as a single
 * entry. Category, Album and Picture all go through Entry, which creates the entry or lets
 * MergeInto combine it with the old one. Merge replays another set through the same three methods,
 * so the same rules apply.
 */
#include "changes.h"

namespace repos {
namespace {

// Removal wins over everything, an addition stays an addition, changes add
// their flags up.
void MergeInto(ResourceChange& into, int32 type, uint32 flags) {
  if (into.m_type == kDeltaRemoved || type == kDeltaRemoved) {
    into.m_type = kDeltaRemoved;
    into.m_flags = kChangeTotal;
  } else if (into.m_type == kDeltaAdded || type == kDeltaAdded) {
    into.m_type = kDeltaAdded;
    into.m_flags = kChangeTotal;
  } else {
    into.m_flags |= flags;
  }
}

template <class Map>
auto& Entry(Map& map, int64 id, int32 type, uint32 flags) {
  auto found = map.find(id);
  if (found == map.end()) {
    auto& entry = map[id];
    entry.m_type = type;
    // Added and removed entries get kChangeTotal whatever flags the caller passed.
    entry.m_flags = type == kDeltaChanged ? flags : kChangeTotal;
    return entry;
  }
  MergeInto(found->second, type, flags);
  return found->second;
}

}  // namespace

void ChangeSet::Category(int64 id, int32 type, uint32 flags) { Entry(m_categories, id, type, flags); }

void ChangeSet::Album(int64 id, int32 type, uint32 flags) { Entry(m_albums, id, type, flags); }

void ChangeSet::Picture(int64 albumId, int64 pictureId, int32 type, uint32 flags) {
  // An album already marked as removed or added keeps that type; the picture is still recorded
  // beneath it.
  AlbumChange& album = Entry(m_albums, albumId, kDeltaChanged, kAlbumChangePictures);
  Entry(album.m_pictures, pictureId, type, flags);
}

void ChangeSet::Merge(const ChangeSet& other) {
  for (const auto& [id, change] : other.m_categories) Category(id, change.m_type, change.m_flags);
  for (const auto& [id, change] : other.m_albums) {
    Album(id, change.m_type, change.m_flags);
    for (const auto& [pictureId, picture] : change.m_pictures) Picture(id, pictureId, picture.m_type, picture.m_flags);
  }
}

}  // namespace repos
