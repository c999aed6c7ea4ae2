// Resource ids of the main frame: its menu, accelerators and icons, the
// tray's icons, menu and animation, the new-album drop-down, the About and
// rename dialogs.
#pragma once

// Menu, accelerators and the window's icon share the program's id.
#define IDR_MAIN_FRAME 106
// Tray icons, each drawn at 16, 20, 24 and 32 pixels, and the animation
// strip: 16-pixel cells in 110, the larger sizes in 113 to 115.
#define IDI_TRAY_ONLINE 108
#define IDI_TRAY_OFFLINE 109
#define IDB_TRAY_ANIMATION 110
#define IDB_TRAY_ANIMATION_20 113
#define IDB_TRAY_ANIMATION_24 114
#define IDB_TRAY_ANIMATION_32 115

// Menus: the tray's, the new-album button's drop-down.
#define IDM_TRAY 201
#define IDM_NEW_ALBUM_DROPDOWN 221

// Dialog templates
#define IDD_ABOUT 401
#define IDD_TEXT_ENTRY 421

// Controls
#define IDC_ABOUT_VERSION 103
#define IDC_ABOUT_COPYRIGHT 105
#define IDC_ABOUT_LINK 1002
#define IDC_TEXT_ENTRY 1101

// Strings
#define IDS_ABOUT_VERSION 103
#define IDS_ABOUT_COPYRIGHT 105
#define IDS_BALLOON_TITLE 40017
#define IDS_BALLOON_TEXT 40018
#define IDS_DELETE_CATEGORY_CAPTION 40019
#define IDS_DELETE_CATEGORY_NAMED 40020
#define IDS_DELETE_CATEGORY 40021
#define IDS_DELETE_ALBUM_CAPTION 40022
#define IDS_DELETE_ALBUM_NAMED 40023
#define IDS_DELETE_ALBUM 40024
#define IDS_FRAME_NOT_CREATED 40104
#define IDS_CATEGORY_NOT_RENAMED 40105
#define IDS_ALBUM_NOT_RENAMED 40106
#define IDS_TRAY_OFFLINE 41001
#define IDS_TRAY_ONLINE 41002
#define IDS_TRAY_SIGNING_IN 41003
#define IDS_TRAY_CANCELLING 41004
#define IDS_TRAY_SIGNING_OUT 41005
#define IDS_TRAY_RECONNECTING 41006
#define IDS_TRAY_CLOSING 41007

// Commands of the frame's table (the net bar's are in account_ids.h, the
// album frame's in frames_ids.h and thumbnails_ids.h)
#define ID_APP_RESTORE 32801
#define ID_APP_OPTIONS 32802
#define ID_APP_SUPPORT 32806
#define ID_APP_CHECK_VERSION 32807
#define ID_NET_CHANGE_PASSWORD 32906
#define ID_REPOSITORY_SYNCHRONIZE 33001
#define ID_ALBUM_SHOW_INFO 33004
#define ID_NEW_ALBUM 33005
#define ID_NEW_ALBUM_FROM_MENU 33006
#define ID_NEW_CATEGORY 33007
#define ID_DELETE_SELECTION 33008
#define ID_EXPAND_ALL 33009
#define ID_COLLAPSE_ALL 33010
#define ID_RENAME_SELECTION 33011
#define ID_APP_ABOUT_BOX 57664
#define ID_APP_EXIT_FRAME 57665
#define ID_VIEW_NET_BAR 59392
#define ID_VIEW_STATUS_BAR 59393
