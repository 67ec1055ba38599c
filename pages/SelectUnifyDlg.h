// The monitor's column dialog: the fields that may still be added in one
// list, the page's columns in their order in the other. OK replaces the
// page's column list (unless the chosen list is empty). Each list item
// carries its field number, so two fields of one name stay apart.
#pragma once

#include "platform/ui/Dialog.h"

#include <vector>

class CSelectUnifyDlg : public CDialog {
public:
    explicit CSelectUnifyDlg(CWnd* parent = nullptr);

    // Both lists belong to the caller; columns is replaced on OK. At most
    // maxColumns are chosen: Add does nothing past it.
    void SetLists(const std::vector<int>* available, std::vector<int>* columns, int maxColumns = 1 << 30) {
        m_available = available;
        m_columns = columns;
        m_maxColumns = maxColumns;
    }

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // The buttons' work (also reached by double taps).
    void Add();
    void Delete();
    void DeleteAll();

private:
    void FillAvailable();
    const std::vector<int>* m_available = nullptr;
    std::vector<int>* m_columns = nullptr;
    int m_maxColumns = 1 << 30;
};
