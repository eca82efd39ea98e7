// Control and template IDs of the Win32 view; the tests drive the window by these.
#pragma once

// Dialog templates.
#define IDD_MAIN 100
#define IDD_WELCOME 101
#define IDD_PAIR 102
#define IDD_TOKEN_LIST 103
#define IDD_SIDE_BAR 104
#define IDD_CODE 105
#define IDD_PIN 106

// The main window's title band and placeholder.
#define IDC_BACK 1001
#define IDC_TITLE 1002
#define IDC_INDICATOR_A 1003
#define IDC_INDICATOR_B 1004
#define IDC_MENU 1005
#define IDC_PLACEHOLDER 1006

// The message screen.
#define IDC_HEADLINE 1101
#define IDC_TEXT 1102
#define IDC_ERROR 1103
#define IDC_MAIN_BUTTON 1104
#define IDC_CANCEL_BUTTON 1105

// The token list.
#define IDC_TOKEN_LIST 1201

// The side bar.
#define IDC_INFO_BUTTON 1301
#define IDC_ADD_RENAME_BUTTON 1302
#define IDC_CHANGE_PIN_BUTTON 1303
#define IDC_DEACTIVATE_BUTTON 1304
#define IDC_DELETE_BUTTON 1305

// The code screen (activation code, passcode).
#define IDC_CODE_HEADLINE 1401
#define IDC_CODE_TITLE 1402
#define IDC_CODE 1403
#define IDC_NEXT_LABEL 1404
#define IDC_SECONDS 1405
#define IDC_SECONDS_LABEL 1406
#define IDC_HINT 1407
#define IDC_CLIPBOARD_NOTE 1408
#define IDC_CONTINUE_BUTTON 1409
#define IDC_CODE_CANCEL_BUTTON 1410
#define IDC_COPY_BUTTON 1411

// The PIN entry and the other one-field screens.
#define IDC_PIN_HEADLINE 1501
#define IDC_FIELD_LABEL 1502
#define IDC_FIELD 1503
#define IDC_PIN_HINT 1504
#define IDC_MESSAGE 1505
#define IDC_PIN_CONTINUE 1506
#define IDC_PIN_CANCEL 1507

// The window menu.
#define IDM_ABOUT 2001
#define IDM_QUIT 2002
