// The quote page ("QUOTE.FPG", named "Quote.fpg"): one symbol box keyed
// "Quote" and thirteen value cells (last price and change, bid and ask with
// their volumes, high and low, open and previous close, volume and
// turnover, and the symbol's name beside the box), laid out for a portrait
// (240 by 248) or a landscape (320 by 168) page area, in English and
// Chinese. The change colours the last price and the change cells; volume
// and turnover are shortened to thousands ("K") or millions ("M").
#pragma once

#include "fullpage/KvPDAFullPage.h"

class CKvPDAFpgQuote : public CKvPDAFullPage {
    DECLARE_DYNCREATE(CKvPDAFpgQuote)
public:
    CKvPDAFpgQuote() = default;
    ~CKvPDAFpgQuote() override;

    int OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                     const CString& value) override;
    int LoadSettings(CString name) override;
    void OnLayoutChanged(int left, int top, int right, int bottom) override;

    void BuildLandscapeLayout(int width, int height);
    void BuildPortraitLayout(int width, int height);

    // The value rule of volume and turnover: "%.2fM" from a million up,
    // "%.2fK" from a thousand up, else the text as it came.
    static CString ShortenVolume(const CString& value);
    // The colour a change text gives (-1: unchanged): a "+" and zero white,
    // a "+" and another number green, a "-" (and no "+") red.
    static long ChangeColour(const CString& value);

private:
    void BuildLayout(bool landscape);
};
