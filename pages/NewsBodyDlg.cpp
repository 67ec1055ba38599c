/*
 * Builds a read-only dialog that keeps the text twice, as given and as shown, and picks the
 * portrait or landscape template from the screen's shape. OnInitDialog sets the caption and, for
 * languages 0 and 2, the button texts, then FitSidewaysBar loads the shown text into the box and
 * keeps the horizontal bar only while the text is wider than the box. The mode button switches the
 * shown text between the given text and WrapText's fold of it. OnSize swaps the template whenever
 * the screen's shape no longer matches it.
 */
#include "pages/NewsBodyDlg.h"

#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/WindowManager.h"
#include "res/NewsDialogs.h"

IMPLEMENT_DYNCREATE(CNewsBodyDlg, CDialog)

namespace {

// Columns a character takes: the 7-bit ones one, every other (a Big5 or
// GB2312 character, two bytes in the 8-bit code pages) two.
int Columns(wchar_t c) { return static_cast<unsigned>(c) < 0x80 ? 1 : 2; }

}  // namespace

CNewsBodyDlg::CNewsBodyDlg(CWnd* parent, const CString& text)
    : CDialog(IDD_NEWS_BODY, parent), m_strShown(text), m_strGiven(text) {
    // The templates are registered again when either one is missing, so that both layouts can be
    // loaded later.
    if (!FindDialogTemplate(IDD_NEWS_BODY) || !FindDialogTemplate(IDD_NEWS_BODY_WIDE)) RegisterNewsDialogs();
    // The template must be chosen here, before the dialog is created, so that a wide screen opens
    // with the wide layout.
    if (LayoutForScreen() != IDD_NEWS_BODY) m_nIDTemplate = IDD_NEWS_BODY_WIDE;
}

CNewsBodyDlg::~CNewsBodyDlg() = default;

UINT CNewsBodyDlg::LayoutForScreen() {
    return GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN) ? IDD_NEWS_BODY_WIDE : IDD_NEWS_BODY;
}

CString CNewsBodyDlg::WithCrLf(const CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r') {
            out += L"\r\n";
            // A CR followed by an LF produces a single CR LF; for example "a\r\nb" stays "a\r\nb"
            // rather than gaining an empty line.
            if (i + 1 < text.GetLength() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            out += L"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

CString CNewsBodyDlg::ForDisplay(const CString& text, char letter, int language) {
    if (language == 0 && letter == 'S') return ConvertGbToBig5(text);
    if (language == 2 && letter == 'C') return ConvertBig5ToGb(text);
    return text;
}

CString CNewsBodyDlg::WrapText(const CString& text) {
    const wchar_t* s = text.GetString();
    const int n = text.GetLength();
    std::wstring out;
    // This only reserves space for the copy plus the breaks that folding inserts.
    out.reserve(static_cast<std::size_t>(n) + static_cast<std::size_t>(n) / 8 + 8);
    int at = 0;
    while (at < n) {
        // One line: up to the next CR LF. The text after the last CR LF is
        // copied as it is, without folding.
        int end = text.Find(L"\r\n", at);
        if (end < 0) {
            out.append(s + at, static_cast<std::size_t>(n - at));
            break;
        }
        int column = 0;
        for (int i = at; i < end; ++i) {
            const int w = Columns(s[i]);
            // A two-column character at column 31 would reach column 33, so the line breaks before
            // it and no line exceeds 32 columns.
            if (w == 2 && column >= kFoldColumns - 1) {
                out += L"\r\n";
                column = 0;
            }
            out += s[i];
            column += w;
            // A line of exactly 32 columns, such as 16 Chinese characters, gets no break after its
            // last character, so no empty line follows it.
            if (column >= kFoldColumns && i + 1 < end) {
                out += L"\r\n";
                column = 0;
            }
        }
        out += L"\r\n";
        at = end + 2;
    }
    CString folded(out.c_str());
    // Trimming also drops the CR LF appended after the last folded line.
    folded.TrimRight();
    return folded;
}

BOOL CNewsBodyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
    switch (HostLanguage()) {
    case 0:
        SetDlgItemText(IDOK, L"確定");
        SetDlgItemText(IDC_NEWS_BODY_MODE, L"轉模式");
        break;
    case 2:
        SetDlgItemText(IDOK, L"确定");
        SetDlgItemText(IDC_NEWS_BODY_MODE, L"转模式");
        break;
    default: break;
    }
    FitSidewaysBar();
    return TRUE;
}

void CNewsBodyDlg::FitSidewaysBar() {
    CWnd* box = GetDlgItem(IDC_NEWS_BODY_TEXT);
    if (!box) return;
    // With the bar the box measures its widest line; without it, it would not.
    box->ShowScrollBar(SB_HORZ, TRUE);
    box->SetWindowText(m_strShown);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    // The bar stays visible if GetScrollInfo fails.
    if (::GetScrollInfo(box->m_hWnd, SB_HORZ, &si) && si.nMax - si.nMin + 1 <= static_cast<int>(si.nPage))
        box->ShowScrollBar(SB_HORZ, FALSE);
}

void CNewsBodyDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_NEWS_BODY_TEXT, m_strShown);
}

BOOL CNewsBodyDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == IDC_NEWS_BODY_MODE) {
        OnMode();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

void CNewsBodyDlg::OnMode() {
    if (m_nMode == 0) {
        m_nMode = 1;
        // The fold always starts from the given text, so switching modes repeatedly never folds
        // the text twice.
        m_strShown = WrapText(m_strGiven);
    } else {
        m_nMode = 0;
        m_strShown = m_strGiven;
    }
    // Before the dialog window exists only the text changes; OnInitDialog fits the bar later.
    if (GetSafeHwnd()) FitSidewaysBar();
}

void CNewsBodyDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // The screen turned while the story is open: take the other layout.
    if (m_hWnd && GetDlgItem(IDC_NEWS_BODY_MODE)) {
        UINT layout = LayoutForScreen();
        if (layout != m_nIDTemplate) {
            m_nIDTemplate = layout;
            RelayoutDialogFromTemplate(m_hWnd, layout);
            FitSidewaysBar();
        }
    }
}
