/*
 * Shows the disclaimer in a modal dialog. TextFromFileBytes turns the file's bytes into m_strText,
 * and DoDataExchange moves that text into the read-only box.
 */
#include "app/QDRDisclaimerDlg.h"

#include "app/KVPDAApp.h"
#include "app/StoryViewerDlg.h"
#include "platform/TextHelpers.h"
#include "res/ShellDialogs.h"

IMPLEMENT_DYNAMIC(CQDRDisclaimerDlg, CDialog)

CQDRDisclaimerDlg::CQDRDisclaimerDlg() : CDialog(IDD_DISCLAIMER) {}
CQDRDisclaimerDlg::~CQDRDisclaimerDlg() = default;

CString CQDRDisclaimerDlg::TextFromFileBytes(const std::string& bytes) {
    return CStoryViewerDlg::WithCrLf(MultiByteToCString(bytes.data(), bytes.size()));
}

void CQDRDisclaimerDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_DISCLAIMER_TEXT, m_strText);
}

BOOL CQDRDisclaimerDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Only the OK button is relabelled, and only for the two Chinese settings. English keeps the
    // resource's label.
    if (theApp.m_settings.m_nLanguage == 0) SetDlgItemText(IDOK, L"確定");
    if (theApp.m_settings.m_nLanguage == 2) SetDlgItemText(IDOK, L"确定");
    return TRUE;
}
