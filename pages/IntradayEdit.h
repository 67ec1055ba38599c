// The symbol box of the intraday page and the recent-symbol list box of
// the stock page: two small controls that hand their events to the page
// that owns them.
#pragma once

#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"

class CKvPDAPage;

// What the intraday symbol box needs of its page.
class CIntradayEditOwner {
public:
    virtual ~CIntradayEditOwner() = default;
    virtual CKvPDAPage* GetOwnerPage() = 0;
    virtual void SetNewSymbolFlag(int flag) = 0;
    virtual int OnSymbolEntered() = 0;
};

class CIntradayEdit : public CEdit {
public:
    CIntradayEdit() = default;
    ~CIntradayEdit() override;
    // Stores the owner, then creates the edit control on the owner's page.
    BOOL CreateFor(CIntradayEditOwner* owner, DWORD style, const RECT& rect, UINT id);

protected:
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;

private:
    CIntradayEditOwner* m_pOwner = nullptr;
};

// What the symbol list box needs of its page.
class CSymbolListOwner {
public:
    virtual ~CSymbolListOwner() = default;
    virtual void OnHistorySymbolPicked() = 0;
    virtual int GetLanguage() const { return 1; }
};

class CSymbolListBox : public CListBox {
public:
    explicit CSymbolListBox(CSymbolListOwner* owner) : m_pOwner(owner) {}
    // The label of the pop-up menu's one item in a language.
    static CString DeleteLabel(int language);

protected:
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnContextMenu(CPoint pt);

private:
    CSymbolListOwner* m_pOwner;
};
