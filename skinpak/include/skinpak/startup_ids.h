// Resource ids of the program's start-up: the splash and the start-up
// choice dialog over the data service.
#pragma once

// Splash
#define IDB_SPLASH 112
#define IDS_SPLASH_TITLE 40011
#define IDS_SPLASH_WAIT 40012
#define IDS_SPLASH_NAME 102
#define IDS_VERSION_WITH_BUILD 104  // the version text and the build number

// The start-up's task and its steps, as the splash shows them
#define IDS_STARTUP_TASK 43003
#define IDS_STARTUP_STEP_MODULES 43004
#define IDS_STARTUP_STEP_SETTINGS 43005
#define IDS_STARTUP_STEP_REPOSITORY 43006
#define IDS_STARTUP_STEP_DATABASE 43007
#define IDS_STARTUP_STEP_OPEN_REPOSITORY 43008
#define IDS_STARTUP_STEP_SYNCHRONIZE 43009
#define IDS_STARTUP_STEP_ALBUMS 43010
#define IDS_STARTUP_STEP_NAVIGATOR 43011
#define IDS_STARTUP_STEP_NETWORK 43012

// Start-up choice dialog
#define IDD_STARTUP_CHOICE 422
#define IDC_STARTUP_STATE 1502     // first option: the state, "quit for now"
#define IDC_STARTUP_ACTION0 1503   // actions 0 to 3 of the data service
#define IDC_STARTUP_ACTION1 1504
#define IDC_STARTUP_ACTION2 1505
#define IDC_STARTUP_ACTION3 1506
#define IDC_STARTUP_OPTION 2002
#define IDC_STARTUP_PROMPT 60500
#define IDS_STARTUP_STATE0 42501   // texts of the first option by state 0 to 3

// Messages shown before the resource module can be relied upon are built
// into the program; these are the ones that come from here.
#define IDS_UNEXPECTED_FAILURE 40002
#define IDS_STARTUP_EXCEPTION 40003
#define IDS_STARTUP_FAILED 40102
