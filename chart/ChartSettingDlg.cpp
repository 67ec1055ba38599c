/*
 * Edits a working copy (m_work) of the host's study settings. The study combo picks a row, and
 * FieldsOf binds up to three label and edit pairs to that row's fields in m_work. When the study
 * or the history length changes, the edits shown are stored under the old row and then shown again
 * for the current row. OK copies m_work into the host settings and saves them. Default resets the
 * host settings and closes without using m_work.
 */
#include "chart/ChartSettingDlg.h"

#include "pages/PageHost.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Button.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ScreenScale.h"
#include "res/ChartDialogs.h"

#include <cmath>

namespace {

// A study's index here is the row number FieldsOf switches on and the combo's item index.
const wchar_t* const kStudies[CChartSettingDlg::kStudyCount] = {
    L"SMA", L"WMA", L"EMA", L"BOLL", L"SAR", L"F1", L"Volume", L"Turnover", L"O.Int", L"RSI", L"RSI_SMA", L"RSI_EMA", L"MACD",
    L"KDL", L"SKDL", L"SKDL2", L"SMI", L"WILL", L"DMI", L"ARBR", L"PSY", L"BW.AC", L"BW.AO", L"BW.AG", L"TRIX", L"OSC"};
// Indexed by the history-length combo's selection; the combo's items are added in this order.
const int kLengths[5] = {50, 100, 200, 300, 400};

// One edit of a study: its label, where its value lives, its range.
enum Range { NONE, TO_N, FIXED, ANY_INT, ANY_DOUBLE, WARP };
// How StoreEdits checks a value: TO_N accepts 1 to the history length, FIXED accepts 1 to max,
// WARP accepts 0 up to but not including 10, and ANY_INT and ANY_DOUBLE are stored unchecked.
struct Field {
    const wchar_t* label = nullptr;  // null: hidden
    int* i = nullptr;
    double* d = nullptr;
    Range range = NONE;
    int max = 0;  // FIXED: 1..max
};

// The three fields of a study row in a settings block.
void FieldsOf(int row, CStudySettings& s, Field f[3]) {
    // All three fields are cleared first, so a row with fewer fields leaves the rest hidden; rows
    // 6 to 8 show none.
    for (int k = 0; k < 3; ++k) f[k] = Field{};
    auto toN = [](const wchar_t* l, int* p) { return Field{l, p, nullptr, TO_N, 0}; };
    switch (row) {
    case 0: case 1: case 2: {
        int* p = row == 0 ? s.m_nSMANumRec : row == 1 ? s.m_nWMANumRec : s.m_nEMANumRec;
        f[0] = toN(L"Period0(1~%d):", &p[0]); f[1] = toN(L"Period1(1~%d):", &p[1]); f[2] = toN(L"Period2(1~%d):", &p[2]);
        break;
    }
    case 3: f[0] = toN(L"Period(1~%d)", &s.m_nBOLLPeriod); f[1] = {L"warp(0.0~10.0)", nullptr, &s.m_dBOLLWarp, WARP, 0}; break;
    case 4: f[0] = toN(L"Period(1~%d)", &s.m_nSARPeriod); f[1] = {L"Step", nullptr, &s.m_dSARAccelerationCap, ANY_DOUBLE, 0};
            f[2] = {L"MAX", nullptr, &s.m_dSARAccelerationStep, ANY_DOUBLE, 0}; break;
    case 5: f[0] = {L"Buy:(1~10)", &s.m_nF1Period1, nullptr, FIXED, 10}; f[1] = {L"Sell:(1~10)", &s.m_nF1Period2, nullptr, FIXED, 10}; break;
    case 6: case 7: case 8: break;
    case 9: f[0] = toN(L"Period1(1~%d)", &s.m_nRSIPeriod[0]); f[1] = toN(L"Period2(1~%d)", &s.m_nRSIPeriod[1]); break;
    case 10: f[0] = toN(L"RSI:(1~%d)", &s.m_nRSISMAPeriod1); f[1] = toN(L"SMA:(1~%d)", &s.m_nRSISMAPeriod2); break;
    case 11: f[0] = toN(L"RSI:(1~%d)", &s.m_nRSIEMAPeriod1); f[1] = toN(L"EMA:(1~%d)", &s.m_nRSIEMAPeriod2); break;
    case 12: f[0] = toN(L"Period1(1~%d)", &s.m_nMACDPeriod1); f[1] = toN(L"Period2(1~%d)", &s.m_nMACDPeriod2);
             f[2] = toN(L"Smooth(1~%d)", &s.m_nMACDSmooth); break;
    case 13: f[0] = toN(L"Period(1~%d):", &s.m_nKDLPeriod); f[1] = toN(L"%K Ave Period(1~100)", &s.m_nKDLKPeriod);
             f[2] = toN(L"%D Ave Period(1~100)", &s.m_nKDLDPeriod); break;
    case 14: case 15: {
        int* p = row == 14 ? &s.m_nSKDLPeriod : &s.m_nSKDL2Period;
        int* k = row == 14 ? &s.m_nSKDLKPeriod : &s.m_nSKDL2KPeriod;
        int* d = row == 14 ? &s.m_nSKDLDPeriod : &s.m_nSKDL2DPeriod;
        f[0] = toN(L"Period(1~%d):", p); f[1] = {L"%K Ave Period(1~100)", k, nullptr, FIXED, 100};
        f[2] = {L"%D Ave Period(1~100)", d, nullptr, FIXED, 100};
        break;
    }
    case 16: f[0] = {L"Period:(1~%d)", &s.m_nSMIPeriod1, nullptr, ANY_INT, 0}; break;
    case 17: f[0] = toN(L"Period:(1~%d)", &s.m_nWILLPeriod); break;
    case 18: f[0] = toN(L"Period:(1~%d)", &s.m_nDMIPeriod); break;
    case 19: f[0] = toN(L"Period:(1~%d)", &s.m_nARBRPeriod); break;
    case 20: f[0] = toN(L"Period:(1~%d)", &s.m_nPSYPeriod); break;
    case 21: f[0] = toN(L"Period1:(1~%d)", &s.m_nBWACPeriod1); f[1] = toN(L"Period2:(1~%d)", &s.m_nBWACPeriod2); break;
    case 22: f[0] = toN(L"Period1:(1~%d)", &s.m_nBWAOPeriod1); f[1] = toN(L"Period2:(1~%d)", &s.m_nBWAOPeriod2); break;
    case 23: f[0] = toN(L"Period1:(1~%d)", &s.m_nBWAGPeriod1); f[1] = toN(L"Period2:(1~%d)", &s.m_nBWAGPeriod2);
             f[2] = {L"Period3:(1~%d)", &s.m_nBWAGPeriod3, nullptr, FIXED, 150}; break;
    case 24: f[0] = toN(L"Period1:(1~%d)", &s.m_nTRIXPeriod1); f[1] = toN(L"Period2:(1~%d)", &s.m_nTRIXPeriod2); break;
    case 25: f[0] = toN(L"Period1:(1~%d)", &s.m_nOSCPeriod1); break;
    default: break;
    }
}

// A text that is a whole number (blanks around allowed).
bool ReadInt(const CString& text, int& out) {
    CString t = text;
    t.Trim();
    if (t.IsEmpty()) return false;
    int i = 0;
    if (t[0] == L'-' || t[0] == L'+') ++i;
    if (i >= t.GetLength()) return false;
    for (int k = i; k < t.GetLength(); ++k)
        if (t[k] < L'0' || t[k] > L'9') return false;
    out = WideToInt(t);
    return true;
}

// Allows digits, dots and a sign in the first place only, and needs at least one digit: "-0.5"
// passes, while "." and "1e3" fail. The parsed value must also be finite.
bool ReadDouble(const CString& text, double& out) {
    CString t = text;
    t.Trim();
    if (t.IsEmpty()) return false;
    bool digit = false;
    for (int k = 0; k < t.GetLength(); ++k) {
        wchar_t c = t[k];
        if (c >= L'0' && c <= L'9') digit = true;
        else if (!(c == L'.' || ((c == L'-' || c == L'+') && k == 0))) return false;
    }
    if (!digit) return false;
    out = ParseDecimal(t);
    return std::isfinite(out);
}

}  // namespace

CChartSettingDlg::CChartSettingDlg(CWnd* parent) : CDialog(IDD_CHART_SETTING, parent) {
    RegisterChartDialogs();
    PageHost* host = PageHost::Get();
    // A copy, so nothing the user types reaches the host settings before OK.
    if (host && host->GetStudySettings()) m_work = *host->GetStudySettings();
}

CChartSettingDlg::~CChartSettingDlg() = default;

// An empty name for a row outside the list.
const wchar_t* CChartSettingDlg::StudyName(int row) { return row >= 0 && row < kStudyCount ? kStudies[row] : L""; }

int CChartSettingDlg::GetHistoryLength() const {
    CComboBox* c = static_cast<CComboBox*>(GetDlgItem(IDC_CHART_NUMREC));
    int sel = c ? c->GetCurSel() : -1;
    if (sel >= 0 && sel < 5) return kLengths[sel];
    // Falls back to the stored length when the combo does not exist yet or has no selection, which
    // happens when the stored length is none of the five choices.
    return m_work.m_nHistNumRec;
}

BOOL CChartSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int lang = PageHost::Get() ? PageHost::Get()->GetLanguage() : 1;
    // Languages other than 1 get the Chinese captions; language 2 converts them first.
    if (lang != 1) {
        CString texts[4] = {L"記錄數目:", L"預設", L"確定", L"取消"};
        const int ids[4] = {IDC_CHART_NUMREC_LABEL, IDC_CHART_DEFAULT, IDOK, IDCANCEL};
        for (int k = 0; k < 4; ++k) SetDlgItemText(ids[k], lang == 2 ? ConvertBig5ToGb(texts[k]) : texts[k]);
    }
    auto* study = static_cast<CComboBox*>(GetDlgItem(IDC_CHART_STUDY));
    for (int i = 0; i < kStudyCount && study; ++i) study->AddString(kStudies[i]);
    if (study) study->SetCurSel(0);
    for (int k = 0; k < 3; ++k) {
        ChartDialogRow row = GetChartDialogRow(k);
        CRect lr = DialogUnitsToPixels(row.label[0], row.label[1], row.label[2], row.label[3]);
        CRect er = DialogUnitsToPixels(row.edit[0], row.edit[1], row.edit[2], row.edit[3]);
        // The three label and edit pairs are created here from dialog-unit rectangles; ShowStudy
        // hides any that a study does not use.
        m_labels[k].Create(L"", WS_CHILD | WS_VISIBLE, lr, this, IDC_CHART_LABEL_FIRST + k);
        m_edits[k].Create(WS_CHILD | WS_VISIBLE | WS_BORDER, er, this, IDC_CHART_EDIT_FIRST + k);
    }
    auto* len = static_cast<CComboBox*>(GetDlgItem(IDC_CHART_NUMREC));
    for (int i = 0; i < 5 && len; ++i) {
        CString t;
        t.Format(L"%d", kLengths[i]);
        len->AddString(t);
        // No item is selected when the stored length matches none of the choices.
        if (kLengths[i] == m_work.m_nHistNumRec) len->SetCurSel(i);
    }
    m_nStudy = 0;
    ShowStudy(0);
    return TRUE;
}

void CChartSettingDlg::ShowStudy(int row) {
    m_nStudy = row;
    // Labels containing %d show the current history length: with 200 selected, "Period(1~%d)"
    // reads "Period(1~200)".
    m_nShownN = GetHistoryLength();
    Field f[3];
    FieldsOf(row, m_work, f);
    for (int k = 0; k < 3; ++k) {
        if (!m_labels[k].GetSafeHwnd()) continue;
        bool shown = f[k].label != nullptr;
        m_labels[k].ShowWindow(shown ? SW_SHOW : SW_HIDE);
        m_edits[k].ShowWindow(shown ? SW_SHOW : SW_HIDE);
        if (!shown) continue;
        CString label, value;
        label.Format(f[k].label, m_nShownN);
        m_labels[k].SetWindowText(label);
        // Real values are shown with six decimals, so 2.0 appears as "2.000000".
        if (f[k].d) value.Format(L"%lf", *f[k].d);
        else value.Format(L"%d", *f[k].i);
        m_edits[k].SetWindowText(value);
    }
}

void CChartSettingDlg::StoreEdits() {
    // The limit for TO_N fields is the length selected now, so after the user picks 100, a typed
    // 150 is rejected and the old value stays.
    int n = GetHistoryLength();
    Field f[3];
    // Stores under m_nStudy, the row still shown, which is why OnStudyChange calls this before it
    // switches rows.
    FieldsOf(m_nStudy, m_work, f);
    for (int k = 0; k < 3; ++k) {
        if (!f[k].label || !m_edits[k].GetSafeHwnd()) continue;
        CString text;
        m_edits[k].GetWindowText(text);
        // The SMI period and the SAR's two factors are taken as typed, a
        // text that is no number as 0; the studies stay safe with any value.
        if (f[k].range == ANY_DOUBLE) {
            *f[k].d = ParseDecimal(text);
            continue;
        }
        if (f[k].range == ANY_INT) {
            *f[k].i = WideToInt(text);
            continue;
        }
        if (f[k].d) {
            double v = 0;
            if (!ReadDouble(text, v)) continue;
            if (f[k].range == WARP && !(v >= 0.0 && v < 10.0)) continue;
            *f[k].d = v;
        } else {
            int v = 0;
            if (!ReadInt(text, v)) continue;
            int max = f[k].range == FIXED ? f[k].max : n;
            if (v < 1 || v > max) continue;
            *f[k].i = v;
        }
    }
}

void CChartSettingDlg::OnStudyChange() {
    StoreEdits();
    auto* study = static_cast<CComboBox*>(GetDlgItem(IDC_CHART_STUDY));
    int row = study ? study->GetCurSel() : 0;
    // With no selection (-1) the first study is shown.
    ShowStudy(row >= 0 ? row : 0);
}

BOOL CChartSettingDlg::OnCommand(WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp), code = HIWORD(wp);
    // A change of history length also goes through OnStudyChange, so the edits are checked against
    // the new length and the labels are redrawn for it.
    if ((id == IDC_CHART_STUDY || id == IDC_CHART_NUMREC) && code == CBN_SELCHANGE) {
        OnStudyChange();
        return TRUE;
    }
    if (id == IDC_CHART_DEFAULT && code == BN_CLICKED) {
        OnDefault();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

void CChartSettingDlg::OnOK() {
    StoreEdits();
    PageHost* host = PageHost::Get();
    CStudySettings* settings = host ? host->GetStudySettings() : nullptr;
    auto* len = static_cast<CComboBox*>(GetDlgItem(IDC_CHART_NUMREC));
    // The history length comes from the combo; if nothing is selected, the host's stored value is
    // kept and written again.
    int sel = len ? len->GetCurSel() : -1;
    if (settings) {
        if (sel >= 0 && sel < 5) settings->m_nHistNumRec = kLengths[sel];
        ::WriteProfileInt(L"General", L"HistNumRec", settings->m_nHistNumRec);
        // The length is saved across the copy because m_work still holds the length from when the
        // dialog opened. Example: opened at 300, picked 100: the settings end at 100.
        int hist = settings->m_nHistNumRec;
        *settings = m_work;
        settings->m_nHistNumRec = hist;
        host->SaveStudySettings();
    }
    EndDialog(IDOK);
}

// Works on the host settings directly, dropping any edits in m_work, and closes with IDOK.
void CChartSettingDlg::OnDefault() {
    PageHost* host = PageHost::Get();
    if (CStudySettings* settings = host ? host->GetStudySettings() : nullptr) {
        settings->m_nHistNumRec = 300;
        ::WriteProfileInt(L"General", L"HistNumRec", 300);
        settings->SetDefaults();
        host->SaveStudySettings();
    }
    EndDialog(IDOK);
}
