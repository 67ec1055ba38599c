// The column dialogs of the futures and option pages. The page hands over
// two code strings, one character per column (the column-table index + 1):
// the columns that may be added and the columns chosen (the page's fixed
// first column is in neither). After OK the chosen string is read back.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CSelectFieldDlg : public CDialog {
public:
    // titles: the column table's titles in the current language, index order.
    CSelectFieldDlg(UINT templateId, std::vector<CString> titles, int language, CWnd* parent = nullptr);

    void SetAvailableCodes(const CString& codes) { m_available = codes; }
    void SetChosenCodes(const CString& codes) { m_chosen = codes; }
    const CString& GetChosenCodes() const { return m_chosen; }
    // Runs the dialog over a page's columns (column-table indexes, index 0
    // the fixed first column, in neither list); busy is true while it is
    // open. True after OK, with chosen set to 0 and the chosen indexes.
    bool ChooseColumns(const std::vector<int>& columns, std::vector<int>& chosen, bool& busy);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // The list operations, as the buttons and double-taps run them.
    void AddSelected();
    void DeleteSelected();
    void DeleteAll();

private:
    void FillFromCodes(int listId, const CString& codes, int firstIndex);

    std::vector<CString> m_titles;
    int m_language;
    CString m_available;
    CString m_chosen;
};

// Futures: thirteen columns, "Name" (index 0) fixed first.
class CSelectFutField : public CSelectFieldDlg {
public:
    explicit CSelectFutField(int language, CWnd* parent = nullptr);
};

// Option: twelve columns, "Strike" (index 0) fixed first.
class CSelectOptionField : public CSelectFieldDlg {
public:
    explicit CSelectOptionField(int language, CWnd* parent = nullptr);
};
