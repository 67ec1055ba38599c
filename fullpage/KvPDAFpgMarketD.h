// The market-depth page ("MARKETD.FPG", named "MarketD.fpg"): one of four
// index futures contracts chosen in a drop-down at the top (the contract
// box), its trading figures and five levels of bid and ask prices with
// their volumes, for a portrait (240 by 248) or a landscape (320 by 168)
// page area, in English and Chinese. The page's only symbol gadget is
// hidden and follows the contract box.
#pragma once

#include "fullpage/KvPDAFullPage.h"
#include "platform/ui/ComboBox.h"

class CKvPDAFpgMarketD : public CKvPDAFullPage {
    DECLARE_DYNCREATE(CKvPDAFpgMarketD)
public:
    CKvPDAFpgMarketD() = default;
    ~CKvPDAFpgMarketD() override;

    int OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                     const CString& value) override;
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    void OnLayoutChanged(int left, int top, int right, int bottom) override;
    // (SetSymbol is the full page's: a symbol given when the page opens is
    // followed while the contract box stays on its entry; the next choice or
    // language switch puts the box's contract back.)

    void OnContractSelChange();
    void BuildLandscapeLayout(int width, int height);
    void BuildPortraitLayout(int width, int height);

    // The symbol of a contract entry (".HSINF1" for none or any other).
    static const wchar_t* ContractSymbol(int entry);
    // The entry text in a language.
    static const wchar_t* ContractText(int entry, int language);
    // The colour of the "Relative" cell for a change text (-1: unchanged).
    static long RelativeColour(const CString& value);

    CComboBox m_contracts;

protected:
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void FillContracts();
    void PutSelectedContract();
    void BuildLayout(bool landscape);
};
