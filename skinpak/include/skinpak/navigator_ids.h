// Resource ids of the repository navigator window.
#pragma once

// The toolbar (type 241) and its images.
#define IDR_NAVIGATOR_TOOLBAR 151
#define IDB_NAVIGATOR_TOOLBAR 152

// Context menus: nothing selected, a category, the access methods, an album.
#define IDM_NAVIGATOR_NONE 222
#define IDM_NAVIGATOR_CATEGORY 223
#define IDM_NAVIGATOR_ACCESS 224
#define IDM_NAVIGATOR_ALBUM 225

// Commands of the navigator's toolbar and menus.
#define ID_NAVIGATOR_NEW_ALBUM 33005
#define ID_NAVIGATOR_NEW_ALBUM_MENU 33006
#define ID_NAVIGATOR_NEW_CATEGORY 33007
#define ID_NAVIGATOR_DELETE 33008
#define ID_NAVIGATOR_EXPAND_ALL 33009
#define ID_NAVIGATOR_COLLAPSE_ALL 33010
#define ID_NAVIGATOR_RENAME 33011
#define ID_NAVIGATOR_MOVE_ALBUM 33012
#define ID_ACCESS_PUBLIC 33211
#define ID_ACCESS_PASSWORD 33212
#define ID_ACCESS_REQUEST 33213
#define ID_ACCESS_PRIVATE 33214

// Strings.
#define IDS_ACCESS_CHANGE_FAILED 42516
#define IDS_ALBUM_MOVE_FAILED 42529
