// Resource ids of the account windows: the net bar, the sign-in sheet, the
// sign-up dialog and its panes, the web-address tip and the version check's
// dialogs.
#pragma once

// Strings
#define IDS_SIGN_IN_CAPTION 133
#define IDS_UPDATE_AVAILABLE 40004
#define IDS_LINK_TOOLTIP 40015
#define IDS_CHECKING_VERSION 43021
#define IDS_SIGN_IN_AS 42202
#define IDS_SIGN_IN_PLAIN 42203
#define IDS_NAME_IS_FREE 42204
#define IDS_WEB_ADDRESS_TIP 42205
#define IDS_SIGN_IN_FINISH 42207
#define IDS_BUTTON_SIGN_IN 42208
#define IDS_BUTTON_SIGN_OUT 42209
#define IDS_BUTTON_CANCEL 42210
#define IDS_RECONNECT_ATTEMPT 42211
#define IDS_SIGN_IN_HEADER 42212
#define IDS_ENTER_USER_NAME 42213
#define IDS_SIGN_IN_NOT_STARTED 42214
#define IDS_SIGN_UP_QUOTA 42110
#define IDS_SIGN_UP_NOT_SENT 42111
#define IDS_CHECK_NOT_SENT 42112
#define IDS_SIGN_UP_ERROR 42113
#define IDS_CHECK_ERROR 42114

// Bitmaps: the net bar's images (normal, disabled) and the sign-in header
#define IDB_NETBAR 106
#define IDB_NETBAR_DISABLED 107
#define IDB_SIGN_IN_HEADER 133

// Menus: the net bar link's context menu, the saved-account drop-down
#define IDM_NETBAR_LINK 202
#define IDM_NETBAR_SIGN_IN 203

// Dialog templates
#define IDD_UPDATE_AVAILABLE 402
#define IDD_NO_UPDATE 403
#define IDD_SIGN_UP_FORM 411
#define IDD_SIGN_UP_RESULT 412
#define IDD_SIGN_UP 413
#define IDD_SIGN_IN 414
#define IDD_WEB_ADDRESS_TIP 433

// Commands of the net bar and its menus
#define ID_NET_SIGN_IN_SHEET 32902
#define ID_NET_SIGN_OUT 32903
#define ID_NET_CANCEL_SIGN_IN 32904
#define ID_NET_SIGN_IN_SAVED 32905
#define ID_NET_OPEN_PAGE 32907
#define ID_NET_COPY_ADDRESS 32908

// Controls
#define IDC_WEB_LINK 1001
#define IDC_FORGOT_LINK 1003
#define IDC_BUSY_BAR 1012
#define IDC_DOWNLOAD 1013
#define IDC_AUTO_CHECK 1014
#define IDC_USER_NAME 1105
#define IDC_TIP_TEXT 1105
#define IDC_PASSWORD 1106
#define IDC_INFO_LINE 1107
#define IDC_ERROR_LINE 1108
#define IDC_VERSION_TEXT 1109
#define IDC_PASSWORD_AGAIN 1202
#define IDC_SAVE_PASSWORD 1207
#define IDC_SHOW_PASSWORD 1208
#define IDC_HIDE_PASSWORD 1209
#define IDC_EMAIL 1210
#define IDC_EMAIL_AGAIN 1211
#define IDC_FULL_NAME 1212
#define IDC_COUNTRY 1213
#define IDC_GENDER 1214
#define IDC_BIRTHDAY 1215
#define IDC_START_WITH_WINDOWS 1301
#define IDC_AUTO_SIGN_IN 1302
#define IDC_SIGN_UP 2001
#define IDC_TIP_AGAIN 2003
#define IDC_SIGN_UP_SEND 2004
#define IDC_CHECK_NAME 2005
