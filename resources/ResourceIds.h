// Identifiers of the library's resources and of the panel's controls, shared by the
// resource script and the code (so only #define lines: the resource compiler reads it).
#pragma once

#define IDD_BRIVO_PAGE 200
#define IDI_BRIVO_ICON 201
#define IDB_BRIVO_SKIN 204

#define IDS_PAGE_CAPTION 1
#define IDS_LIBRARY_NAME 2
#define IDS_SETTINGS 3
#define IDS_HELP_FILE 4

#define IDC_BYPASS 1000
#define IDC_GAIN_LINK 1001
#define IDC_PAN_LINK 1002
#define IDC_WEB_SITE 1003
#define IDC_LEFT_PAN 1004
#define IDC_RIGHT_PAN 1005
#define IDC_LEFT_GAIN 1006
#define IDC_RIGHT_GAIN 1007
#define IDC_ABOUT 1012
#define IDC_SKIN 1017
