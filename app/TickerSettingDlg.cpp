#include "app/TickerSettingDlg.h"

#include "app/KVPDAApp.h"
#include "app/Ticker.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/MessageBox.h"
#include "res/ShellDialogs.h"

#include <memory>

IMPLEMENT_DYNAMIC(CTickerSettingDlg, CDialog)

CTickerSettingDlg::CTickerSettingDlg(CTicker* ticker) : CDialog(IDD_TICKER_SETTING), m_pTicker(ticker) {}
CTickerSettingDlg::~CTickerSettingDlg() = default;

bool CTickerSettingDlg::CleanSymbol(const CString& typed, CString& out) {
    out = typed;
    out.MakeUpper();
    // Refused only what would break the file: a character that ends the
    // symbol, starts a section or splits the line, and the news slot's word.
    if (out == L"NEWS") return false;
    for (int i = 0; i < out.GetLength(); ++i) {
        wchar_t c = out[i];
        if (c == L'=' || c == L'[' || c == L']' || c == L',' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

CString CTickerSettingDlg::FormatFile(const std::vector<CString>& rows) {
    CString text = L"[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\n";
    for (const CString& row : rows) {
        if (row == L"NEWS")
            text += L"NEWS\n";
        else if (!row.IsEmpty())
            text += row + L"=133,140\n";
    }
    return text;
}

BOOL CTickerSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    switch (theApp.m_settings.m_nLanguage) {
    case 0:
        SetDlgItemText(IDC_TICKER_SYMBOL_HEADER, L"代碼");
        SetDlgItemText(IDC_TICKER_NEWS_HEADER, L"新聞");
        SetDlgItemText(IDOK, L"確定");
        SetDlgItemText(IDCANCEL, L"取消");
        break;
    case 2:
        SetDlgItemText(IDC_TICKER_SYMBOL_HEADER, L"代码");
        SetDlgItemText(IDC_TICKER_NEWS_HEADER, L"新闻");
        SetDlgItemText(IDOK, L"确定");
        SetDlgItemText(IDCANCEL, L"取消");
        break;
    default: break;
    }
    // Offline there is no ticker: the file's entries stand in for it.
    std::unique_ptr<CTicker> fromFile;
    const CTicker* ticker = m_pTicker;
    if (!ticker) {
        fromFile = std::make_unique<CTicker>();
        fromFile->Load();
        ticker = fromFile.get();
    }
    m_loadedRows.assign(kRows, CString());
    for (int k = 0; k < kRows; ++k) {
        const CTickerItem& item = ticker->GetItem(k + 2);
        if (item.IsEmpty()) continue;
        if (item.IsNews()) {
            m_loadedRows[k] = L"NEWS";
            CheckDlgButton(IDC_TICKER_NEWS_FIRST + k, BST_CHECKED);
        } else {
            // As OK would write it unchanged; a symbol OK refuses is never
            // written as it is.
            if (!CleanSymbol(item.m_symbol, m_loadedRows[k])) m_loadedRows[k] = item.m_symbol;
            CheckDlgButton(IDC_TICKER_SYMBOL_FIRST + k, BST_CHECKED);
            SetDlgItemText(IDC_TICKER_EDIT_FIRST + k, item.m_symbol);
            if (CWnd* edit = GetDlgItem(IDC_TICKER_EDIT_FIRST + k)) edit->EnableWindow(TRUE);
        }
    }
    return TRUE;
}

BOOL CTickerSettingDlg::OnCommand(WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp);
    if (HIWORD(wp) == BN_CLICKED) {
        if (id >= IDC_TICKER_SYMBOL_FIRST && id < IDC_TICKER_SYMBOL_FIRST + kRows) {
            OnSymbolBox(id - IDC_TICKER_SYMBOL_FIRST);
            return TRUE;
        }
        if (id >= IDC_TICKER_NEWS_FIRST && id < IDC_TICKER_NEWS_FIRST + kRows) {
            OnNewsBox(id - IDC_TICKER_NEWS_FIRST);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wp, lp);
}

void CTickerSettingDlg::OnSymbolBox(int row) {
    CheckDlgButton(IDC_TICKER_NEWS_FIRST + row, BST_UNCHECKED);
    if (CWnd* edit = GetDlgItem(IDC_TICKER_EDIT_FIRST + row))
        edit->EnableWindow(IsDlgButtonChecked(IDC_TICKER_SYMBOL_FIRST + row) == BST_CHECKED);
}

void CTickerSettingDlg::OnNewsBox(int row) {
    CheckDlgButton(IDC_TICKER_SYMBOL_FIRST + row, BST_UNCHECKED);
    if (CWnd* edit = GetDlgItem(IDC_TICKER_EDIT_FIRST + row)) edit->EnableWindow(FALSE);
}

void CTickerSettingDlg::OnOK() {
    std::vector<CString> rows;
    for (int k = 0; k < kRows; ++k) {
        if (IsDlgButtonChecked(IDC_TICKER_NEWS_FIRST + k) == BST_CHECKED) {
            rows.push_back(L"NEWS");
            continue;
        }
        if (IsDlgButtonChecked(IDC_TICKER_SYMBOL_FIRST + k) != BST_CHECKED) {
            rows.push_back(CString());
            continue;
        }
        CString typed, symbol;
        GetDlgItemText(IDC_TICKER_EDIT_FIRST + k, typed);
        if (!CleanSymbol(typed, symbol)) {
            // A symbol that would break the file: the user corrects it.
            CString format = theApp.Lang(L"Symbol (%s) is not valid.", L"代碼 (%s) 無效。", L"代码 (%s) 无效。");
            CString text;
            text.Format(format.GetString(), typed.GetString());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            if (CWnd* edit = GetDlgItem(IDC_TICKER_EDIT_FIRST + k)) edit->SetFocus();
            return;
        }
        rows.push_back(symbol);
    }
    // OK is the user's change: a file that is not exactly the dialog's
    // rewrite of the rows it showed (a comment, a field past the two
    // written, an entry past the rows, a file the band could not read) is
    // kept beside before it is replaced, and the status line says where.
    const CString path = MakeDataPath(L"ticker.conf");
    std::string old;
    const FileRead read = ReadFileBytesChecked(path, old, CTicker::kMaxFileBytes);
    CSettingsFileGuard file;
    file.Took(path, read, std::move(old));
    file.Loaded(FormatFile(m_loadedRows));
    file.Changed();
    if (file.MayRewrite(path)) file.Write(path, FormatFile(rows));
    EndDialog(IDOK);
}
