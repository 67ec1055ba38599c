// The count-list page ("HKEXT.FPG", named "HKEXT.fpg"): twenty numbered
// rows, each a byte slice of one record item of a list symbol, under a
// drop-down that chooses the day's, the five-day or the twenty-day count.
// The code typed into the box becomes the list symbol through the mask
// "H*." ("5" gives "H5."). One layout serves every language and both
// orientations; its captions are Chinese.
#pragma once

#include "fullpage/KvPDAFullPage.h"
#include "platform/ui/ComboBox.h"

class CKvPDAFpgHKEXT : public CKvPDAFullPage {
    DECLARE_DYNCREATE(CKvPDAFpgHKEXT)
public:
    CKvPDAFpgHKEXT() = default;
    ~CKvPDAFpgHKEXT() override;

    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    void OnPeriodSelChange();

    // The drop-down title of an entry in a language (GB2312 texts for 2,
    // Big5 for every other).
    static const wchar_t* PeriodTitle(int entry, int language);

    CComboBox m_period;
    CGadgetList m_today, m_fiveDay, m_twentyDay;

protected:
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    std::vector<CGadgetList*> AllLists() override {
        return {&m_english, &m_chinese, &m_today, &m_fiveDay, &m_twentyDay};
    }

private:
    void BuildCountList(CGadgetList* list, DWORD spanFirst, DWORD spanLast);
    void FillTitles();
};
