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
#define IDD_ENROLLMENT 120
#define IDD_TOKEN_NAME 121
#define IDD_CREDENTIALS 122
#define IDD_INFORMATION 123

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
#define IDC_CLOCK_NOTE 1412

// The PIN entry and the other one-field screens.
#define IDC_PIN_HEADLINE 1501
#define IDC_FIELD_LABEL 1502
#define IDC_FIELD 1503
#define IDC_PIN_HINT 1504
#define IDC_MESSAGE 1505
#define IDC_PIN_CONTINUE 1506
#define IDC_PIN_CANCEL 1507

// The enrollment choice.
#define IDC_ENROLL_HEADLINE 1601
#define IDC_ENROLL_TEXT 1602
#define IDC_AUTO_BUTTON 1603
#define IDC_MANUAL_BUTTON 1604
#define IDC_ENROLL_CANCEL 1605

// The new token's name.
#define IDC_NAME_HEADLINE 1701
#define IDC_NAME_LABEL 1702
#define IDC_NAME 1703
#define IDC_NAME_ERROR 1704
#define IDC_ACTIVATE_BUTTON 1705
#define IDC_ACTIVATE_LATER_BUTTON 1706
#define IDC_NAME_CANCEL 1707

// The automatic enrollment's questions: user ID and password, or the soft PIN.
#define IDC_CRED_HEADLINE 1801
#define IDC_FIRST_LABEL 1802
#define IDC_FIRST 1803
#define IDC_SECOND_LABEL 1804
#define IDC_SECOND 1805
#define IDC_RULE 1806
#define IDC_QUESTION 1807
#define IDC_STATUS 1808
#define IDC_PROGRESS 1809
#define IDC_CRED_ERROR 1810
#define IDC_CRED_CONTINUE 1811
#define IDC_CRED_CANCEL 1812

// The information screen: the application's lines and the open token's, each a caption and a
// value that can be selected.
#define IDC_APP_TITLE 1901
#define IDC_VERSION_LABEL 1902
#define IDC_VERSION 1903
#define IDC_COPYRIGHT 1904
#define IDC_TOKEN_TITLE 1905
#define IDC_MODE_LABEL 1906
#define IDC_MODE 1907
#define IDC_POLICY_LABEL 1908
#define IDC_POLICY 1909
#define IDC_LEVEL_LABEL 1910
#define IDC_LEVEL 1911
#define IDC_PIN_SET_LABEL 1912
#define IDC_PIN_SET 1913
#define IDC_SERIAL_LABEL 1914
#define IDC_SERIAL 1915

// The window menu.
#define IDM_ABOUT 2001
#define IDM_QUIT 2002
