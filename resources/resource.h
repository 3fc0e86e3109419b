// Resource and control ids for the script, the dialogs and their tests. Only #defines: the
// resource compiler reads it too. OK and Cancel are IDOK (1) and IDCANCEL (2).
#pragma once

// ---- About ----
#define IDD_ABOUT 102
#define IDC_ABOUT_TEXT 1005
#define IDB_EMBLEM 1006  // the bitmap the About dialog's picture shows
#define IDC_ABOUT_EMBLEM 1007

// ---- Configuration ----
#define IDD_CONFIGURE 166
#define IDC_STATIC -1  // the labels, which no code addresses (no parentheses: pasted into a DWORD)
#define IDC_IMAGE_SET 1008
#define IDC_TITLE 1025
#define IDC_CHOOSE_COLOR 1027
#define IDC_FONT_BUTTON 1030  // hidden, no action
#define IDC_FONT 1031
#define IDC_FONT_SIZE 1034
#define IDC_FONT_SIZE_SPIN 1036
#define IDC_PREVIEW 1037
#define IDC_LABEL_TITLE 1040
#define IDC_LABEL_UPTIME 1041
#define IDC_HIDE_LABEL 1042
#define IDC_LEADING_ZEROS 1043
#define IDC_SHOW_TITLE 1044
