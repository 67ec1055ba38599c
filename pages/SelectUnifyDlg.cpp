/*
 * Runs the monitor's column dialog over two caller-owned field lists that SetLists hands in before
 * DoModal. OnInitDialog fills both list boxes with field names and tags every item with its field
 * number; Add, Delete and DeleteAll move or reset items; OnOK reads the chosen list's tags back,
 * in list order, into the page's column vector.
 */
#include "pages/SelectUnifyDlg.h"

#include "platform/ui/Geometry.h"
#include "pages/ListPageParts.h"
#include "pages/RowSubscriber.h"
#include "pages/SettingsText.h"
#include "platform/ui/Button.h"
#include "platform/ui/ListBox.h"
#include "res/ListPageDialogs.h"

CSelectUnifyDlg::CSelectUnifyDlg(CWnd* parent) : CDialog(IDD_SELECT_UNIFY, parent) {}

void CSelectUnifyDlg::FillAvailable() {
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_AVAILABLE));
    if (!list || !m_available) return;
    for (int f : *m_available) {
        // AddString answers a negative index when it fails; then no field number is attached.
        int i = list->AddString(CListFieldNames::Name(f));
        if (i >= 0) list->SetItemData(i, static_cast<DWORD_PTR>(f));
    }
}

BOOL CSelectUnifyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    struct Label { int id; const wchar_t* big5; const wchar_t* gb; };
    static const Label labels[] = {
        {IDC_UNIFY_AVAILABLE_LABEL, L"可選擇的項目", L"可选择的项目"},
        {IDC_UNIFY_SELECTED_LABEL, L"已選擇的項目", L"已选择的项目"},
        {IDC_UNIFY_DELETE_ALL, L"刪除所有", L"删除所有"},
        {IDC_UNIFY_ADD, L"加入", L"加入"},
        {IDC_UNIFY_DELETE, L"刪除", L"删除"},
        {IDOK, L"確定", L"确定"},
        {IDCANCEL, L"取消", L"取消"},
    };
    // Language 1 keeps the template's labels, 2 takes the Simplified texts, any other the
    // Traditional.
    int l = HostLanguage();
    if (l != 1)
        for (const Label& lb : labels) SetDlgItemText(lb.id, l == 2 ? lb.gb : lb.big5);
    FillAvailable();
    if (auto* chosen = static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_SELECTED)); chosen && m_columns) {
        for (int f : *m_columns) {
            if (f < 0) continue;  // a column without a field has no name to list
            int i = chosen->AddString(CListFieldNames::Name(f));
            if (i >= 0) chosen->SetItemData(i, static_cast<DWORD_PTR>(f));
        }
    }
    return TRUE;
}

void CSelectUnifyDlg::Add() {
    auto* chosen = static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_SELECTED));
    // As many columns as the page keeps in its file, no more.
    if (chosen && chosen->GetCount() >= m_maxColumns) return;
    MoveSelectedItem(static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_AVAILABLE)), chosen, true);
}

void CSelectUnifyDlg::Delete() {
    MoveSelectedItem(static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_SELECTED)),
                     static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_AVAILABLE)), false);
}

void CSelectUnifyDlg::DeleteAll() {
    if (auto* a = static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_AVAILABLE))) a->ResetContent();
    if (auto* s = static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_SELECTED))) s->ResetContent();
    // Both lists start over from the caller's available fields, leaving the chosen list empty.
    FillAvailable();
}

BOOL CSelectUnifyDlg::OnCommand(WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp), code = HIWORD(wp);
    // The comma expression runs the action and then returns TRUE; any other id or notification
    // goes to the base class.
    if (id == IDC_UNIFY_ADD && code == BN_CLICKED) return Add(), TRUE;
    if (id == IDC_UNIFY_DELETE && code == BN_CLICKED) return Delete(), TRUE;
    if (id == IDC_UNIFY_DELETE_ALL && code == BN_CLICKED) return DeleteAll(), TRUE;
    if (id == IDC_UNIFY_AVAILABLE && code == LBN_DBLCLK) return Add(), TRUE;
    if (id == IDC_UNIFY_SELECTED && code == LBN_DBLCLK) return Delete(), TRUE;
    return CDialog::OnCommand(wp, lp);
}

void CSelectUnifyDlg::OnOK() {
    auto* chosen = static_cast<CListBox*>(GetDlgItem(IDC_UNIFY_SELECTED));
    // An empty chosen list leaves the page's columns untouched; otherwise the new list holds only
    // listed items, so fieldless columns skipped at start are not carried over.
    if (chosen && m_columns && chosen->GetCount() > 0) {
        m_columns->clear();
        for (int i = 0; i < chosen->GetCount(); ++i) m_columns->push_back(static_cast<int>(chosen->GetItemData(i)));
    }
    CDialog::OnOK();
}
