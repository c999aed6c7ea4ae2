// Resource ids of the window tests' executable.
#pragma once

#define IDD_VALUES 100
#define IDC_NAME 1001
#define IDC_AGREE 1002
#define IDC_PORT 1003
#define IDC_LINK 1004
#define IDC_RADIO_A 1010
#define IDC_RADIO_B 1011
#define IDC_RADIO_C 1012
#define IDC_OTHER_GROUP 1013

#define IDD_RESIZE 101
#define IDC_LIST 1701

#define IDD_PAGE_ONE 110
#define IDD_PAGE_TWO 111
#define IDB_HEADER 120
#define IDS_SHEET_CAPTION 130
#define IDS_PAGE_ONE_TITLE 131
#define IDS_PAGE_TWO_TITLE 132

#define IDR_TOOLBAR 150
#define IDR_SHORT_TOOLBAR 151
#define IDM_POPUP 160

// The toolbar test also compares these three ids as the literals 40001, 40002 and 40003, and
// expects them in that order in the resource, so renumbering one means changing both places.
#define ID_FIRST_COMMAND 40001
#define ID_SECOND_COMMAND 40002
#define ID_THIRD_COMMAND 40003
#define IDS_IDLE 57345
