/*
 * Shows a story in a modal dialog. The caller sets m_strText and m_strCaption before the dialog
 * opens; DoDataExchange fills the box, and OnInitDialog sets the caption and the OK label.
 */
#include "app/StoryViewerDlg.h"

#include "app/KVPDAApp.h"
#include "res/ShellDialogs.h"

IMPLEMENT_DYNAMIC(CStoryViewerDlg, CDialog)

CStoryViewerDlg::CStoryViewerDlg() : CDialog(IDD_STORY_VIEWER) {}
CStoryViewerDlg::~CStoryViewerDlg() = default;

CString CStoryViewerDlg::WithCrLf(const CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r') {
            out += L"\r\n";
            // Example: a CR b CR LF c LF becomes a CR LF b CR LF c CR LF. A CR followed by an LF
            // uses up both characters, so no blank line is added.
            if (i + 1 < text.GetLength() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            out += L"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

void CStoryViewerDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_STORY_TEXT, m_strText);
}

BOOL CStoryViewerDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption.IsEmpty() ? theApp.Lang(L"News", L"新聞", L"新闻") : m_strCaption);
    if (theApp.m_settings.m_nLanguage == 0) SetDlgItemText(IDOK, L"確定");
    if (theApp.m_settings.m_nLanguage == 2) SetDlgItemText(IDOK, L"确定");
    return TRUE;
}
