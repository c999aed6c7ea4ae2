/*
 * Decides which commands are enabled, which category an album wizard starts with and how large the
 * main frame is. The functions keep no state and work only from their arguments; the command
 * functions write their answers into the map they are given.
 */
#include "frame_rules.h"

#include <algorithm>

#include "winkit/dpi.h"

#include "skinpak/account_ids.h"
#include "skinpak/frame_ids.h"

namespace tovemo {

namespace {

constexpr long kOffline = 0, kOnline = 1, kSignIn = 2, kReconnect = 6;
constexpr long kSelectionCategory = 1, kSelectionAlbum = 2;
// Bits, not a sequence: a status of 3 enables both commands.
constexpr long kCanExpandAll = 1, kCanCollapseAll = 2;

}  // namespace

void ApplyNodeCommandStates(winkit::UpdateUi& map, bool known, long state) {
  // An unknown state disables all six commands. Reconnecting counts as connected here, but
  // changing the password needs the online state itself.
  const bool connected = known && (state == kOnline || state == kReconnect);
  map.Enable(ID_NET_OPEN_PAGE, connected);
  map.Enable(ID_NET_COPY_ADDRESS, connected);
  map.Enable(ID_NET_SIGN_OUT, connected);
  map.Enable(ID_NET_CHANGE_PASSWORD, known && state == kOnline);
  map.Enable(ID_NET_SIGN_IN_SHEET, known && state == kOffline);
  map.Enable(ID_NET_CANCEL_SIGN_IN, known && state == kSignIn);
}

void ApplySelectionCommandStates(winkit::UpdateUi& map, long selectionType, int64_t categoryId) {
  const bool album = selectionType == kSelectionAlbum;
  const bool category = selectionType == kSelectionCategory;
  map.Enable(ID_RENAME_SELECTION, album || category);
  // A category can be renamed whatever its id, but deleted only when the id is above 0.
  map.Enable(ID_DELETE_SELECTION, album || (category && categoryId > 0));
}

void ApplyExpandCommandStates(winkit::UpdateUi& map, long expandStatus) {
  map.Enable(ID_EXPAND_ALL, (expandStatus & kCanExpandAll) != 0);
  map.Enable(ID_COLLAPSE_ALL, (expandStatus & kCanCollapseAll) != 0);
}

int64_t AlbumWizardCategory(int64_t notified, bool currentReadable, int64_t current, bool albumReadable,
                            int64_t albumCategory) {
  // The first usable source wins: notified -1 with a readable current 5 gives 5.
  if (notified >= 0) return notified;
  if (currentReadable && current >= 0) return current;
  if (albumReadable) return albumCategory;
  return -1;
}

FrameSizes MainFrameSizes(int dpi, const RECT& workArea) {
  FrameSizes sizes = {};
  sizes.minimum = {winkit::ScaleToDpi(640, dpi), winkit::ScaleToDpi(400, dpi)};
  const int areaWidth = workArea.right - workArea.left, areaHeight = workArea.bottom - workArea.top;
  // A scaled size of 900 by 640 in a 1920 by 1040 area starts at left 510, top 200; in an area 800
  // wide the width becomes 800.
  const int width = std::min(winkit::ScaleToDpi(900, dpi), areaWidth);
  const int height = std::min(winkit::ScaleToDpi(640, dpi), areaHeight);
  const int left = workArea.left + (areaWidth - width) / 2, top = workArea.top + (areaHeight - height) / 2;
  sizes.initial = {left, top, left + width, top + height};
  return sizes;
}

}  // namespace tovemo
