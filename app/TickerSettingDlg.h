// The "Ticker Setting" dialog: six rows, each a symbol, a news slot or
// nothing, showing ticker entries 2 to 7. OK rewrites "ticker.conf" with
// its two fixed lines and the rows.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CTicker;

class CTickerSettingDlg : public CDialog {
    DECLARE_DYNAMIC(CTickerSettingDlg)
public:
    static constexpr int kRows = 6;

    // The running ticker's entries fill the rows; without one (offline) they
    // come from "ticker.conf", so OK never drops the user's entries.
    explicit CTickerSettingDlg(CTicker* ticker = nullptr);
    ~CTickerSettingDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // The text "ticker.conf" gets for the rows (a news row: "NEWS"; a symbol
    // row: the symbol; anything else: nothing).
    static CString FormatFile(const std::vector<CString>& rows);
    // A typed symbol made ready for the file: upper case, otherwise as
    // typed. False when it would break the file ('=', '[', ']', ',', a
    // control character, or the word NEWS).
    static bool CleanSymbol(const CString& typed, CString& out);

private:
    void OnSymbolBox(int row);
    void OnNewsBox(int row);
    CTicker* m_pTicker;
    // The rows as the dialog opened: "ticker.conf" is the dialog's own only
    // when it holds exactly FormatFile of them.
    std::vector<CString> m_loadedRows;
};
