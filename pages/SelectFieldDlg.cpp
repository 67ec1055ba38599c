/*
 * Runs the column dialog of the futures and option pages as two list boxes of column titles.
 * ChooseColumns turns the page's columns into the two code strings, OnInitDialog fills the lists
 * from them, the buttons and double taps move titles between the lists, and OnOK maps each chosen
 * title back to its code before the modal loop ends; ChooseColumns then decodes that string into
 * indexes.
 */
#include "pages/SelectFieldDlg.h"

#include "pages/ChainCommon.h"
#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/ListPageParts.h"
#include "platform/ui/ListBox.h"
#include "res/ChainDialogs.h"

namespace {

CListBox* ListOf(CWnd* dlg, int id) { return static_cast<CListBox*>(dlg->GetDlgItem(id)); }

// Running in the base-class initializer, this registers the templates once, before the CDialog
// base is built from the template id.
UINT RegisteredTemplate(UINT id) {
    static bool registered = false;
    if (!registered) {
        RegisterChainDialogs();
        registered = true;
    }
    return id;
}

}  // namespace

CSelectFieldDlg::CSelectFieldDlg(UINT templateId, std::vector<CString> titles, int language, CWnd* parent)
    : CDialog(RegisteredTemplate(templateId), parent), m_titles(std::move(titles)), m_language(language) {}

BOOL CSelectFieldDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_language != 1) {
        struct Label { int id; const wchar_t* text; };
        const Label labels[] = {
            {IDC_FIELD_AVAILABLE_LABEL, L"可選擇的項目"}, {IDC_FIELD_CHOSEN_LABEL, L"已選擇的項目"},
            {IDC_FIELD_DELETE_ALL, L"刪除所有"},          {IDC_FIELD_ADD, L"加入"},
            {IDC_FIELD_DELETE, L"刪除"},                  {IDOK, L"確定"},
            {IDCANCEL, L"取消"},
        };
        for (const Label& l : labels) SetDlgItemText(l.id, ByLang(m_language, L"", l.text));
    }
    FillFromCodes(IDC_FIELD_AVAILABLE, m_available, 0);
    FillFromCodes(IDC_FIELD_CHOSEN, m_chosen, 0);
    return TRUE;
}

void CSelectFieldDlg::FillFromCodes(int listId, const CString& codes, int) {
    CListBox* list = ListOf(this, listId);
    if (!list) return;
    for (int i = 0; i < codes.GetLength(); ++i) {
        // Each character's value is a table index plus one: characters 3 and 5 list titles 2 and
        // 4; a character 0 or one past the table is skipped.
        int index = static_cast<int>(codes[i]) - 1;
        if (index < 0 || index >= static_cast<int>(m_titles.size())) continue;
        list->AddString(m_titles[static_cast<size_t>(index)]);
    }
}

void CSelectFieldDlg::AddSelected() {
    MoveSelectedItem(ListOf(this, IDC_FIELD_AVAILABLE), ListOf(this, IDC_FIELD_CHOSEN), true);
}

void CSelectFieldDlg::DeleteSelected() {
    MoveSelectedItem(ListOf(this, IDC_FIELD_CHOSEN), ListOf(this, IDC_FIELD_AVAILABLE), false);
}

void CSelectFieldDlg::DeleteAll() {
    if (CListBox* l = ListOf(this, IDC_FIELD_AVAILABLE)) l->ResetContent();
    if (CListBox* l = ListOf(this, IDC_FIELD_CHOSEN)) l->ResetContent();
    // Only the codes handed in as available are listed again, not the whole table.
    FillFromCodes(IDC_FIELD_AVAILABLE, m_available, 0);
}

void CSelectFieldDlg::OnOK() {
    CString chosen;
    if (CListBox* list = ListOf(this, IDC_FIELD_CHOSEN)) {
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            // Titles are matched by text, so a chosen title adds the code of every table entry
            // with that title.
            for (size_t k = 0; k < m_titles.size(); ++k)
                if (m_titles[k] == text) chosen += static_cast<wchar_t>(k + 1);
        }
    }
    m_chosen = chosen;
    CDialog::OnOK();
}

BOOL CSelectFieldDlg::OnCommand(WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp);
    UINT code = HIWORD(wp);
    switch (id) {
    case IDC_FIELD_ADD:
        // Each handled control answers TRUE whatever the notification, so its other notifications
        // never reach the base class.
        if (code == BN_CLICKED) AddSelected();
        return TRUE;
    case IDC_FIELD_DELETE:
        if (code == BN_CLICKED) DeleteSelected();
        return TRUE;
    case IDC_FIELD_DELETE_ALL:
        if (code == BN_CLICKED) DeleteAll();
        return TRUE;
    case IDC_FIELD_AVAILABLE:
        if (code == LBN_DBLCLK) AddSelected();
        return TRUE;
    case IDC_FIELD_CHOSEN:
        if (code == LBN_DBLCLK) DeleteSelected();
        return TRUE;
    default: return CDialog::OnCommand(wp, lp);
    }
}

bool CSelectFieldDlg::ChooseColumns(const std::vector<int>& columns, std::vector<int>& chosen, bool& busy) {
    int tableSize = static_cast<int>(m_titles.size());
    CString available, picked;
    // Index 0 is the fixed first column and in neither list: with 13 titles and columns {0, 3, 5},
    // available holds the codes of 1, 2, 4 and 6 to 12, picked those of 3 and 5.
    for (int i = 1; i < tableSize; ++i) {
        bool used = false;
        for (int c : columns) used = used || c == i;
        if (!used) available += static_cast<wchar_t>(i + 1);
    }
    for (size_t k = 1; k < columns.size(); ++k) picked += static_cast<wchar_t>(columns[k] + 1);
    SetAvailableCodes(available);
    SetChosenCodes(picked);
    busy = true;
    INT_PTR result = DoModal();
    busy = false;
    if (result != IDOK) return false;
    // chosen changes only after OK; it restarts with the fixed column 0, and codes naming index 0
    // or past the table are dropped.
    chosen.assign(1, 0);
    for (int i = 0; i < m_chosen.GetLength(); ++i) {
        int index = static_cast<int>(m_chosen[i]) - 1;
        if (index >= 1 && index < tableSize) chosen.push_back(index);
    }
    return true;
}

CSelectFutField::CSelectFutField(int language, CWnd* parent)
    : CSelectFieldDlg(IDD_SELECT_FUT_FIELD, FuturesColumnTitles(language), language, parent) {}

CSelectOptionField::CSelectOptionField(int language, CWnd* parent)
    : CSelectFieldDlg(IDD_SELECT_OPTION_FIELD, OptionColumnTitles(language), language, parent) {}
