// Resource ids of the thumbnail grids and their container.
#pragma once

// Accelerators of a grid and its context menus (with and without a
// selection). The container's mode menu, its commands and the share-failure
// strings are the view frames' (frames_ids.h).
#define IDR_THUMBNAIL_ACCELERATORS 231
#define IDR_THUMBNAIL_MENU_SELECTION 232
#define IDR_THUMBNAIL_MENU 233

// The container's header toolbar and its disabled images.
#define IDR_THUMBNAIL_TOOLBAR 159
#define IDB_THUMBNAIL_TOOLBAR_DISABLED 160

// Commands of the grids.
#define ID_SHOW_PICTURE 33002
#define ID_SELECT_ALL 57642

// Strings.
#define IDS_THUMBS_LABEL_SHARED 42541
#define IDS_THUMBS_LABEL_SHARED_COUNT 42542
#define IDS_THUMBS_LABEL_UNSHARED 42543
#define IDS_THUMBS_LABEL_UNSHARED_COUNT 42544
#define IDS_THUMBS_STATUS_COUNT 42551
#define IDS_THUMBS_STATUS_SELECTED 42552
#define IDS_THUMBS_STATUS_ONE 42557  // the count of a grid of one picture
#define IDS_THUMBS_EMPTY_SHARED 42553
#define IDS_THUMBS_EMPTY_UNSHARED 42554
