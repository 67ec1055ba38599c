/*
 * Shows the About box: OnInitDialog puts Traditional (Language 0) or Simplified (2) Chinese texts
 * into whichever controls exist and keeps the template's texts for other values. It then lays the
 * dialog out again from the wide template when the screen is not taller than wide. OnSize repeats
 * that choice on each resize once the account control exists, and DoDataExchange exchanges
 * m_account and m_date with their controls.
 */
#include "app/AboutDlg.h"

#include "app/KVPDAApp.h"
#include "platform/ui/WindowManager.h"
#include "res/ShellDialogs.h"

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
CAboutDlg::~CAboutDlg() = default;

// With more than three digits, all but the last three become '*', so 1234567 gives "****567" and
// -12345 gives "-**345"; three or fewer digits are all starred, so 123 gives "***".
CString CAboutDlg::MaskAccount(int account) {
    CString digits;
    digits.Format(L"%d", account);
    int first = digits.GetLength() > 0 && digits[0] == L'-' ? 1 : 0;
    int count = digits.GetLength() - first;
    int keep = count > 3 ? 3 : 0;
    for (int i = first; i < digits.GetLength() - keep; ++i) digits.SetAt(i, L'*');
    return digits;
}

UINT CAboutDlg::LayoutForScreen() {
    // A square screen is not narrower than tall, so it gets the wide template.
    return GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN) ? IDD_ABOUTBOX : IDD_ABOUTBOX_WIDE;
}

void CAboutDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ABOUT_ACCOUNT, m_account);
    DDX_Text(dx, IDC_ABOUT_DATE, m_date);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    auto set = [this](int id, const wchar_t* text) {
        if (GetDlgItem(id)) SetDlgItemText(id, text);
    };
    switch (theApp.m_settings.m_nLanguage) {
    case 0:
        set(IDC_ABOUT_PRODUCT, L"KVPDA 版本 3.0");
        set(IDC_ABOUT_YEAR, L"版權所有 (C) 2009");
        set(IDC_ABOUT_DATE_LABEL, L"日期:");
        set(IDC_ABOUT_ID_LABEL, L"帳戶:");
        set(IDOK, L"確定");
        break;
    case 2:
        set(IDC_ABOUT_PRODUCT, L"KVPDA 版本 3.0");
        set(IDC_ABOUT_YEAR, L"版权所有 (C) 2009");
        set(IDC_ABOUT_DATE_LABEL, L"日期:");
        set(IDC_ABOUT_ID_LABEL, L"帐户:");
        set(IDOK, L"确定");
        break;
    default: break;
    }
    if (LayoutForScreen() != IDD_ABOUTBOX) RelayoutDialogFromTemplate(m_hWnd, IDD_ABOUTBOX_WIDE);
    CenterWindow();
    return TRUE;
}

void CAboutDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (m_hWnd && GetDlgItem(IDC_ABOUT_ACCOUNT)) RelayoutDialogFromTemplate(m_hWnd, LayoutForScreen());
}
