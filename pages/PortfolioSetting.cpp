/*
 * Runs the portfolio entry dialog. OnInitDialog labels the controls in the host language, fills
 * the side combo and caps the three edits, then UpdateData(FALSE) pushes the member fields into
 * the controls. DoDataExchange moves the three texts and the side between controls and members in
 * either direction. OnOK pulls the controls back into the members and closes only when Check finds
 * no empty text.
 */
#include "pages/PortfolioSetting.h"

#include "platform/ui/Geometry.h"
#include "pages/SettingsText.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "res/ListPageDialogs.h"

CPortfolioSetting::CPortfolioSetting(CWnd* parent) : CDialog(IDD_PORTFOLIO_SETTING, parent) {}

BOOL CPortfolioSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    // A language of 1 takes each entry's e text, 2 takes its s text, and any other value takes its
    // t text.
    int l = HostLanguage();
    struct Text { int id; const wchar_t* e; const wchar_t* t; const wchar_t* s; };
    static const Text texts[] = {
        {IDC_PORTFOLIO_SYMBOL_LABEL, L"Symbol:", L"代碼:", L"代码:"},
        {IDC_PORTFOLIO_OPEN_LABEL, L"Open:", L"開倉價:", L"开仓价:"},
        {IDC_PORTFOLIO_VOLUME_LABEL, L"Vol:", L"量:", L"量:"},
    };
    for (const Text& t : texts) SetDlgItemText(t.id, l == 1 ? t.e : l == 2 ? t.s : t.t);
    // The Traditional title is the Simplified one in Traditional characters.
    SetWindowText(l == 1 ? L"Portfolio" : l == 2 ? L"盈亏设定" : L"盈虧設定");
    if (l != 1) {
        SetDlgItemText(IDOK, l == 2 ? L"确定" : L"確定");
        SetDlgItemText(IDCANCEL, L"取消");
    }
    // ResetContent leaves exactly two items, so index 0 is buy and index 1 is sell, as
    // DoDataExchange expects. This runs before the UpdateData(FALSE) below, so the combo already
    // has both items when the side is selected.
    if (auto* side = static_cast<CComboBox*>(GetDlgItem(IDC_PORTFOLIO_SIDE))) {
        side->ResetContent();
        side->AddString(l == 1 ? L"Buy" : l == 2 ? L"买" : L"買");
        side->AddString(l == 1 ? L"Sell" : l == 2 ? L"卖" : L"賣");
    }
    // The page file keeps a position's texts to this length: one typed
    // longer would come back cut.
    for (int id : {IDC_PORTFOLIO_SYMBOL, IDC_PORTFOLIO_OPEN, IDC_PORTFOLIO_VOLUME})
        SendDlgItemMessage(id, EM_LIMITTEXT, CSettingsText::kBufferChars);
    UpdateData(FALSE);
    return TRUE;
}

void CPortfolioSetting::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_PORTFOLIO_SYMBOL, m_strSymbol);
    DDX_Text(dx, IDC_PORTFOLIO_OPEN, m_strOpen);
    DDX_Text(dx, IDC_PORTFOLIO_VOLUME, m_strVolume);
    if (auto* side = static_cast<CComboBox*>(GetDlgItem(IDC_PORTFOLIO_SIDE))) {
        // Any selection other than 1 reads as buy, including -1 when nothing is selected. Likewise
        // any m_nSide other than 1 shows as buy.
        if (dx->m_bSaveAndValidate) m_nSide = side->GetCurSel() == 1 ? 1 : 0;
        else side->SetCurSel(m_nSide == 1 ? 1 : 0);
    }
}

// The texts are checked in order and only for emptiness. With both symbol and volume empty, only
// the symbol complaint comes back, and a text of spaces passes.
CString CPortfolioSetting::Check(const CString& symbol, const CString& open, const CString& volume) {
    if (symbol.IsEmpty()) return L"Symbol is empty!";
    if (open.IsEmpty()) return L"Open Price is empty!";
    if (volume.IsEmpty()) return L"Volume is empty!";
    return CString();
}

void CPortfolioSetting::OnOK() {
    // The controls are read first so Check sees what was typed. If the exchange fails, the dialog
    // stays open.
    if (!UpdateData(TRUE)) return;
    CString complaint = Check(m_strSymbol, m_strOpen, m_strVolume);
    if (!complaint.IsEmpty()) {
        AfxMessageBox(complaint, MB_OK);
        return;
    }
    // The texts as typed; the page reads its numbers from them.
    CDialog::OnOK();
}
