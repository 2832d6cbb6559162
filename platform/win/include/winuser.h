/* Constants of the window platform: styles, messages, notification codes,
   resource types and language ids. Plain #defines only, so that both the
   resource compiler's preprocessor and C++ read this file. */
#ifndef ARVOLT_WINUSER_H
#define ARVOLT_WINUSER_H

/* Window styles */
#define WS_OVERLAPPED       0x00000000L
#define WS_POPUP            0x80000000L
#define WS_CHILD            0x40000000L
#define WS_VISIBLE          0x10000000L
#define WS_DISABLED         0x08000000L
#define WS_CAPTION          0x00C00000L
#define WS_BORDER           0x00800000L
#define WS_DLGFRAME         0x00400000L
#define WS_VSCROLL          0x00200000L
#define WS_HSCROLL          0x00100000L
#define WS_SYSMENU          0x00080000L
#define WS_GROUP            0x00020000L
#define WS_TABSTOP          0x00010000L

/* Extended window styles */
#define WS_EX_CAPTIONOKBTN  0x80000000L
#define WS_EX_APPWINDOW     0x00040000L

/* Dialog styles */
#define DS_ABSALIGN         0x0001L
#define DS_SETFONT          0x0040L
#define DS_MODALFRAME       0x0080L
#define DS_FIXEDSYS         0x0008L
#define DS_CENTER           0x0800L
#define DS_CENTERMOUSE      0x1000L

/* Static control styles */
#define SS_LEFT             0x0000L
#define SS_CENTER           0x0001L
#define SS_RIGHT            0x0002L

/* Edit control styles */
#define ES_LEFT             0x0000L
#define ES_CENTER           0x0001L
#define ES_RIGHT            0x0002L
#define ES_MULTILINE        0x0004L
#define ES_AUTOHSCROLL      0x0080L
#define ES_NUMBER           0x2000L

/* Button styles */
#define BS_PUSHBUTTON       0x0000L
#define BS_DEFPUSHBUTTON    0x0001L

/* Combo box styles */
#define CBS_SIMPLE          0x0001L
#define CBS_DROPDOWN        0x0002L
#define CBS_DROPDOWNLIST    0x0003L
#define CBS_AUTOHSCROLL     0x0040L
#define CBS_SORT            0x0100L

/* Predefined control class ordinals */
#define CLS_BUTTON          0x0080
#define CLS_EDIT            0x0081
#define CLS_STATIC          0x0082
#define CLS_LISTBOX         0x0083
#define CLS_SCROLLBAR       0x0084
#define CLS_COMBOBOX        0x0085

/* Dialog command ids */
#define IDOK                1
#define IDCANCEL            2
#define IDC_STATIC          (-1)

/* Messages */
#define WM_CLOSE            0x0010
#define WM_SETICON          0x0080
#define WM_INITDIALOG       0x0110
#define WM_COMMAND          0x0111
#define CB_ADDSTRING        0x0143
#define CB_ERR              (-1)
#define BN_CLICKED          0

/* Resource code of the combo box add-string message in control-initialisation data */
#define AFX_CB_ADDSTRING    0x0403

/* Icon sizes for WM_SETICON */
#define ICON_SMALL          0
#define ICON_BIG            1

/* Message box types and answers */
#define MB_OK               0x00000000L

/* Resource types */
#define RT_ICON_ID          3
#define RT_DIALOG_ID        5
#define RT_GROUP_ICON_ID    14
#define RT_VERSION_ID       16
#define RT_DLGINIT_ID       240

/* Languages */
#define LANG_NEUTRAL        0x00
#define LANG_ENGLISH        0x09
#define LANG_CHINESE        0x04
#define SUBLANG_NEUTRAL     0x00
#define SUBLANG_DEFAULT     0x01
#define SUBLANG_ENGLISH_US  0x01
#define SUBLANG_CHINESE_TRADITIONAL 0x01

/* Version information */
#define VS_FF_DEBUG         0x00000001L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS__WINDOWS32      0x00000004L
#define VFT_APP             0x00000001L
#define VFT2_UNKNOWN        0x00000000L

#endif
