// Resource ids of skinpak.dll that code names. The numbers are fixed by the
// windows and dialogs that load them; each area adds its own here.
#pragma once

#include "frames_ids.h"
#include "dialogs_ids.h"
#include "progress_ids.h"
#include "startup_ids.h"

// Strings
#define IDS_PROGRAM_TITLE 106
#define IDS_STATUS_DONE 40013
#define IDS_STATUS_CANCELLED 40014
#define IDS_STATUS_FAILED 40103
#define IDS_IDLE_MESSAGE 57345

// Bitmaps
#define IDB_SKIN 302

#include "account_ids.h"
#include "pages_ids.h"
#include "thumbnails_ids.h"
#include "navigator_ids.h"
#include "frame_ids.h"
