// Identifiers of the program's resources and of the main dialog's controls.
#pragma once

#define IDD_MAIN_DIALOG          102
#define IDI_APP_ICON             128

#define IDC_COMBO_PORT           1001
#define IDC_EDIT_ADDRESS         1002
#define IDC_EDIT_BAUD            1003
#define IDC_BUTTON_OPEN          1004
#define IDC_BUTTON_CLOSE         1005
#define IDC_EDIT_TOTAL_DO        1006
#define IDC_EDIT_WRITE_CHANNEL   1007
#define IDC_BUTTON_ON            1009
#define IDC_BUTTON_OFF           1010
