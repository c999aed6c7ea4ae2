// The main frame's command states and choices as plain rules over what the
// node and the navigator report, so they read (and are tested) apart from
// the window.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "winkit/update_ui.h"

namespace tovemo {

// The node commands: 32907, 32908 and 32903 in Online (1) or Reconnect (6),
// 32906 in Online, 32902 in Offline (0), 32904 in SignIn (2); all disabled
// when the state is unknown (no node, or the call failed).
void ApplyNodeCommandStates(winkit::UpdateUi& map, bool known, long nodeState);
// Rename and delete by the navigator's selection (RepositorySelectionTypeEnum):
// an album both; a category rename, delete only for an id above 0; none neither.
void ApplySelectionCommandStates(winkit::UpdateUi& map, long selectionType, int64_t categoryId);
// Expand all with the flag 1 (CanExpandAll), collapse all with the flag 2.
void ApplyExpandCommandStates(winkit::UpdateUi& map, long expandStatus);

// The category the album wizard preselects: the notification's id when it
// is not negative, else the navigator's current category id when readable
// and not negative, else the current album's category, else -1. Each
// "readable" flag says whether the value came.
int64_t AlbumWizardCategory(int64_t notified, bool currentReadable, int64_t current, bool albumReadable,
                            int64_t albumCategory);

// The main frame's smallest size and where it first opens, both given at
// 96 DPI (640 x 400 and 900 x 640) and scaled to `dpi`: the opening size is
// cut to `workArea` and centred in it.
struct FrameSizes {
  SIZE minimum;
  RECT initial;
};
FrameSizes MainFrameSizes(int dpi, const RECT& workArea);

}  // namespace tovemo
