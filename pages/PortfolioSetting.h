// The portfolio's entry dialog: one position's symbol, side (0 buy, 1
// sell), open price and volume. OK needs all three texts, taken as typed
// (only an empty one is refused; the page reads its numbers from them).
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

class CPortfolioSetting : public CDialog {
public:
    explicit CPortfolioSetting(CWnd* parent = nullptr);

    int m_nSide = 0;
    CString m_strOpen;
    CString m_strSymbol;
    CString m_strVolume;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // The first empty text's complaint, "" when all three are there.
    static CString Check(const CString& symbol, const CString& open, const CString& volume);
};
