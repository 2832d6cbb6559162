#include "DigitalOutputDlg.h"

#include "zelsdk.h"

HANDLE g_hPort = 0;
BOOL g_bWriteResult = 0;
int g_nDoValue = 0;

// "%ls" writes each UTF-16 unit of the port text as up to 3 bytes, so the
// longest configuration text is 9 such characters, a comma, an 11-character
// baud rate and the terminator.
#define PORT_CONFIG_SIZE (9 * 3 + 13)

CDigitalOutputDlg::CDigitalOutputDlg(CWnd* pParent)
    : CDialog(IDD_MAIN_DIALOG, pParent)
{
    m_hIcon = AfxGetApp()->LoadIcon(IDI_APP_ICON);
}

CDigitalOutputDlg::~CDigitalOutputDlg()
{
}

void CDigitalOutputDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BEGIN_MESSAGE_MAP(CDigitalOutputDlg, CDialog)
    ON_BN_CLICKED(IDC_BUTTON_OPEN, &CDigitalOutputDlg::OnBnClickedOpenCom)
    ON_BN_CLICKED(IDC_BUTTON_CLOSE, &CDigitalOutputDlg::OnBnClickedCloseCom)
    ON_BN_CLICKED(IDC_BUTTON_ON, &CDigitalOutputDlg::OnBnClickedOn)
    ON_BN_CLICKED(IDC_BUTTON_OFF, &CDigitalOutputDlg::OnBnClickedOff)
END_MESSAGE_MAP()

BOOL CDigitalOutputDlg::OnInitDialog()
{
    // Fills the port list; if that fails the dialog is already ended, and
    // setting the icons does no harm.
    CDialog::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    return TRUE;
}

void CDigitalOutputDlg::OnBnClickedOpenCom()
{
    TCHAR szPort[10];
    TCHAR szBaud[20];
    char szConfig[PORT_CONFIG_SIZE];

    GetDlgItemText(IDC_COMBO_PORT, szPort, 10);
    GetDlgItemText(IDC_EDIT_BAUD, szBaud, 20);
    int nBaud = _wtoi(szBaud);
    wsprintfA(szConfig, "%ls,%d", szPort, nBaud);

    // Every attempt replaces the handle, a failed one with -1.
    g_hPort = uart_Open(szConfig);
    if (g_hPort == INVALID_HANDLE_VALUE)
    {
        ::MessageBoxW(NULL, _T("Open Port Error"), _T("Ondrel"), MB_OK);
        return;
    }

    GetDlgItem(IDC_BUTTON_OPEN)->EnableWindow(FALSE);
    GetDlgItem(IDC_BUTTON_CLOSE)->EnableWindow(TRUE);
    GetDlgItem(IDC_BUTTON_ON)->EnableWindow(TRUE);
    GetDlgItem(IDC_BUTTON_OFF)->EnableWindow(TRUE);
}

void CDigitalOutputDlg::OnBnClickedCloseCom()
{
    // Only the low byte of the answer counts. The handle is kept: the next
    // open replaces it.
    if ((BYTE)uart_Close(g_hPort) == 0)
    {
        ::MessageBoxW(NULL, _T("Close Port Error"), _T("Ondrel"), MB_OK);
        return;
    }

    GetDlgItem(IDC_BUTTON_OPEN)->EnableWindow(TRUE);
    GetDlgItem(IDC_BUTTON_CLOSE)->EnableWindow(FALSE);
    GetDlgItem(IDC_BUTTON_ON)->EnableWindow(FALSE);
    GetDlgItem(IDC_BUTTON_OFF)->EnableWindow(FALSE);
}

void CDigitalOutputDlg::OnBnClickedOn()
{
    g_nDoValue = 1;
    WriteDoChannel((BYTE)g_nDoValue);
}

void CDigitalOutputDlg::OnBnClickedOff()
{
    g_nDoValue = 0;
    WriteDoChannel((BYTE)g_nDoValue);
}

void CDigitalOutputDlg::WriteDoChannel(BYTE nValue)
{
    int nChannel = 0;
    CString strChannel;
    char szChannel[20];
    TCHAR szNumber[20];

    memset(szChannel, 0, sizeof(szChannel));

    GetDlgItemText(IDC_EDIT_ADDRESS, szNumber, 20);
    int nAddress = _wtoi(szNumber);

    // The channel is read whole, then narrowed by keeping the low byte of
    // each character; at most 19 of them, so a zero byte always ends the text.
    GetDlgItemText(IDC_EDIT_WRITE_CHANNEL, strChannel);
    for (int i = 0; i < strChannel.GetAllocLength() && i < 19; i++)
    {
        szChannel[i] = (char)(strChannel.GetAt(i) & 0xFF);
    }

    // The channel is hexadecimal. "%lx" stores an unsigned long, which is
    // wider than the channel here: scan into one and keep its low 32 bits.
    // A text with no number leaves it, and so the channel, at 0.
    unsigned long ulChannel = 0;
    sscanf(szChannel, "%lx", &ulChannel);
    nChannel = (int)(DWORD)ulChannel;

    GetDlgItemText(IDC_EDIT_TOTAL_DO, szNumber, 20);
    int nTotal = _wtoi(szNumber);

    g_bWriteResult = (BYTE)zel_WriteDOBit(g_hPort, nAddress | 0x1000, nTotal, nChannel, (int)nValue);
    if (g_bWriteResult == 0)
    {
        ::MessageBoxW(NULL, _T("Write dobit error"), _T("Ondrel"), MB_OK);
    }
}
