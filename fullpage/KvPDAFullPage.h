// The full page: a page whose whole content is a list of gadgets, one list
// for English and one for Chinese, of which the language setting picks the
// active one. It subscribes the symbols typed into its symbol gadgets
// through the security store and the fields of its value cells through the
// real-time store, writes every arriving value into its cell and redraws
// that cell alone.
//
// Built-in pages derive from it and build their lists with the three layout
// calls; any other page file of the data folder opens as a plain full page
// built from the file's design (LoadSettings).
//
// Cell identity: every watcher the page hands to a store carries the
// page's listener, a row (the gadget's index in the active list at the time
// of the request) and column 0. Each gadget remembers what was subscribed
// for it, and every release undoes exactly that, so no watcher of the page
// outlives its subscription or the page.
#pragma once

#include "fullpage/Gadget.h"
#include "pages/KvPDAPage.h"
#include "pages/PageListenerAdapter.h"
#include "pages/SettingsText.h"
#include "platform/CString.h"

#include <functional>
#include <memory>
#include <vector>

class CSecurity;
struct CFollowIndex;
struct CFollowWalk;
class CFollowScope;

using CGadgetList = std::vector<CGadgetObj*>;

class CKvPDAFullPage : public CKvPDAPage {
    DECLARE_DYNCREATE(CKvPDAFullPage)
public:
    CKvPDAFullPage();
    ~CKvPDAFullPage() override;

    // ---- page operations ----
    int OnSymbolReply(int row, int column) override;
    // Values come through OnFieldValue, with no copies; a page that reworks
    // values overrides that.
    int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) final;
    int OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                     const CString& value) override;
    void StartData() override;
    void StopData() override;
    void OnSecondTick() override;
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override { StandardReleaseData(); }
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
    void UpdateCommandBar() override;
    // Loads the page file of that name from the data folder: 1 loaded, 0
    // missing, old or damaged (a damaged file is reported on the status
    // line). The page keeps the name it was opened by.
    int LoadSettings(CString name) override;
    void SetSymbol(CString symbol) override;

    // ---- the three operations a full page adds ----
    // The record names another page for the symbol: the base stops the
    // data and returns 1 (handled); a derived page may use the name.
    virtual int UpdateExtraFields(const CString& text, const CString& code);
    // Reads and writes the page's symbol file ("<stem>.rec").
    virtual void LoadSymbols();
    virtual void SaveSymbols();

    // ---- layout calls: each scales its rectangle and font height from 96
    // dpi, appends one gadget to the list and returns it (null for a null
    // list) ----
    CGadgetSymbolObj* CreateSymbolGadget(CGadgetList* list, const RECT& rect, const wchar_t* key,
                                         const wchar_t* caption, const wchar_t* text, COLORREF back, COLORREF frame,
                                         COLORREF textColour, int fontHeight, BYTE charSet, const wchar_t* face,
                                         int frameSwitch, int monthRoll, int requestWhenEmpty, int noBox,
                                         int maxRolls, int spare, int check, const wchar_t* mask,
                                         const wchar_t* symbol, const wchar_t* followKey);
    CGadgetItemObj* CreateItemGadget(CGadgetList* list, const RECT& rect, const wchar_t* key, const wchar_t* caption,
                                     const wchar_t* text, COLORREF back, COLORREF frame, COLORREF textColour,
                                     int fontHeight, BYTE charSet, const wchar_t* face, int frameSwitch,
                                     const wchar_t* sourceKey, const wchar_t* fieldCode, int align, int mode,
                                     int weight);
    CGadgetStaticObj* CreateStaticGadget(CGadgetList* list, const RECT& rect, const wchar_t* key,
                                         const wchar_t* caption, const wchar_t* text, COLORREF back, COLORREF frame,
                                         COLORREF textColour, int fontHeight, BYTE charSet, const wchar_t* face,
                                         int frameSwitch);

    // ---- symbols ----
    // The gadget's symbol from an input (or its text) and its mask; stored
    // in the gadget and returned.
    CString FormatSymbol(CGadgetSymbolObj* g, const CString& input, bool roll);
    // The text the box shows for the gadget's symbol.
    CString UnmaskSymbol(const CGadgetSymbolObj* g) const;
    // The code the stores know the gadget's symbol by: its first 10
    // characters without trailing blanks (empty: nothing to request).
    static CString SymbolCode(const CString& symbol);
    void RequestGadgetSymbol(CGadgetSymbolObj* g);
    void ReleaseGadgetSymbol(CGadgetSymbolObj* g);
    void ApplyEditedSymbol(CGadgetSymbolObj* g);

    // ---- drawing ----
    // Redraws one gadget at once on the page's own window.
    void DrawGadget(CGadgetObj* g);
    void ShowSymbolEdits(CGadgetList* list, bool show);
    void CopyGadgetSymbols(CGadgetList* from, CGadgetList* to);

    // ---- state (derived pages and tests read and set these) ----
    CGadgetList* GetActiveList() const { return m_pActive; }
    CGadgetList& EnglishList() { return m_english; }
    CGadgetList& ChineseList() { return m_chinese; }
    int IndexInActive(const CGadgetObj* g) const;
    CGadgetObj* ActiveAt(int row) const;
    CPageListenerAdapter* GetListener() const { return m_pListener.get(); }
    // The first symbol gadget of the active list, or null.
    CGadgetSymbolObj* FirstSymbolGadget() const;
    // Takes the English or the Chinese background, extent, flags and list
    // as the active ones by the language setting.
    void ChooseActiveByLanguage();
    // Sets the scroll sizes to the active extent.
    void ApplyScrollSizes();
    // Whether the page's window is wider than it is tall (false without a
    // window).
    bool IsLandscapeArea() const;
    // The page area of an orientation at the screen's dots per inch: 320 by
    // 168 in landscape, 240 by 248 in portrait at 96 dpi.
    static CSize OrientationExtent(bool landscape);
    // Deletes every gadget of a list, or of two lists, once each (the lists
    // stay, emptied).
    static void DeleteGadgets(CGadgetList& list);
    static void DeleteGadgets(CGadgetList& a, CGadgetList& b);
    // The extent as scrolling and painting use it (kept within the drawing
    // range).
    CSize DrawExtent() const;
    // Whether the page may use the stores now.
    static bool IsOnline();
    static int Language();
    // The colour a change text gives (-1: unchanged): a "+" and zero the
    // flat colour, a "+" and another number the up colour, a "-" (and no
    // "+") the down colour.
    static long ChangeSignColour(const CString& change, COLORREF flat, COLORREF up, COLORREF down);
    static void Status(const CString& text);
    // The symbol file of the page ("" when the page name is not a plain file
    // name of at least five characters).
    CString SymbolFilePath() const;

    DWORD m_fileVersion = 0;
    LONG m_fileValues[9] = {};
    CString m_pageTexts[6];
    CString m_fileTitle;  // the title a page file carries
    COLORREF m_crBack = 0xFFFFFF, m_crBackEnglish = 0xFFFFFF, m_crBackChinese = 0xFFFFFF;
    CSize m_extent{240, 248}, m_extentEnglish{240, 248}, m_extentChinese{240, 248};
    LONG m_flags = 0, m_flagsEnglish = 0, m_flagsChinese = 0;

protected:
    void OnDraw(CDC* dc) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    // Opens the chart page with each symbol gadget's symbol (the last one
    // stays).
    void OpenChartsOfSymbols(bool formatted);
    // Every gadget list the page owns (a page with lists of its own adds
    // them, so that no cell of theirs is left watched).
    virtual std::vector<CGadgetList*> AllLists() { return {&m_english, &m_chinese}; }
    // Unwatches every cell of every list that still watches something.
    void UnwatchAll();
    // Whether a text can stand in one "key=value" line (no line break).
    static bool FitsOneLine(const CString& s);
    // The "[Symbols]" section of the symbol file: a "key=symbol" line for
    // each symbol box of the active list.
    CString SymbolSectionText() const;
    // The same with each box's symbol as the symbol file at path gives it
    // (as ReadSymbolFile would take it), the box's own where the file has
    // none: what the page would write had it read that file.
    CString SymbolSectionTextOf(const CString& path) const;
    // The symbol file as the page found it: one that could not be read whole
    // is written again only after the user changed the symbols.
    CSettingsFileGuard m_symbolFile;

    CGadgetList* m_pActive = nullptr;
    CGadgetList m_english, m_chinese;
    std::unique_ptr<CPageListenerAdapter> m_pListener;

    // The symbols of the active list's boxes from a readable symbol file.
    void ReadSymbolFile(const CString& path);

private:
    // A box's symbol as the symbol file at path gives it; false when the
    // file has none for key.
    static bool ReadBoxSymbol(const CString& path, const CString& key, CString& symbol);
    CString SymbolSectionText(const std::function<CString(const CGadgetSymbolObj&)>& symbolOf) const;
    void SubscribeSymbolCode(CGadgetSymbolObj* g, int row);
    void SubscribeItem(CGadgetItemObj* item, int row, const CSecurity* record);
    void UnwatchItem(CGadgetItemObj* item);
    // Follow walks (a reply serving followers and cells, a release reaching
    // followers of followers) reach each gadget at most once per walk,
    // through an index of the active list by follow and source key.
    friend class CFollowScope;
    std::shared_ptr<CFollowIndex> FollowIndex();
    void ServeFollowers(CGadgetSymbolObj* g, CSecurity* record);
    void ReleaseFollowers(CGadgetSymbolObj* g);
    void RequestGadgetSymbolAt(CGadgetSymbolObj* g, int row);
    std::shared_ptr<CFollowIndex> m_followIndex;  // kept while a walk or StartData runs
    int m_followHolds = 0;
    CFollowWalk* m_walk = nullptr;  // the walk now running
    int m_replyDepth = 0;
};

// True when the text ends in a month letter and a digit (at least 3
// characters).
bool EndsInMonthCode(const CString& s);
// The code moved to the next contract month (December to January, the
// year digit then moving on by one, 9 to 0).
CString NextMonthCode(const CString& s);

// Rebuilds a page's lists for an orientation, keeping the symbols of its
// symbol gadgets by key and restarting the data when the page is shown and
// online; shared by the pages that turn with the screen. The English and
// Chinese lists are emptied before `build`; a page with lists of its own
// empties those in `build` and leaves its active list chosen.
void RebuildKeepingSymbols(CKvPDAFullPage* page, const std::function<void()>& build);
