// The portfolio's entry dialog: one position's symbol, side (0 buy, 1
// sell), open price and volume. OK needs all three texts, and numbers in
// the open price and the volume ("5K", "1,000" and "2.5K" are numbers).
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

    // The first complaint about the four values, "" when they will do.
    static CString Check(const CString& symbol, const CString& open, const CString& volume);
};
