// Sections: construction and set-up; layouts and turning; sections and
// language; symbols and history; field updates, link codes and broker
// names; warrant mode and company information.
#include "fullpage/KvPDAFpgHkexs.h"

#include "fullpage/StockLayouts.h"
#include "net/SessionBase.h"
#include "pages/ChainCommon.h"
#include "pages/NewsBodyDlg.h"
#include "pages/NewsStory.h"
#include "pages/PageHost.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"
#include "store/BrokerNameTable.h"


#include <ctime>
#include <string>

IMPLEMENT_DYNCREATE(CKvPDAFpgHkexs, CKvPDAFullPage)

namespace {

// One colour serves the page background in every language.
constexpr COLORREF kPageBack = 0xFFEFDE;
// When this field's value arrives, its sign sets the text colour of every "L.Trade" gadget.
constexpr int kLastPriceChangeField = 140;
// Values of this field and the next are shortened by ShortenAmount before the base shows them.
constexpr int kVolumeField = 147;
constexpr int kTurnoverField = 148;
// Passed to ChangeSignColour as the flat, up and down colours.
constexpr COLORREF kUpColour = 0x00C800, kDownColour = 0x0000FF, kFlatColour = 0x000000;
// Company information files larger than this are not shown.
constexpr std::size_t kMaxCompanyFile = 256 * 1024;
// The length cap passed to ReadIniValue for each history entry read back.
constexpr int kMaxHistoryText = 99;
// UpdateExtraFields compares page names against these two without regard to case.
const wchar_t* const kStockPageName = L"HKEXS.FPG";
const wchar_t* const kWarrantPageName = L"HKEXW.FPG";

// One control's place in 96-dpi units for each orientation; ScaleRect turns it into window units.
struct ControlPlace {
    RECT landscape, portrait;
};
// Section box, link box, names button, history button, history list, bid
// and ask name lists (96-dpi units).
constexpr ControlPlace kSectionPlace{{271, 0, 320, 200}, {191, 0, 240, 200}};
constexpr ControlPlace kLinkPlace{{215, 0, 270, 200}, {140, 0, 190, 200}};
constexpr ControlPlace kNamesPlace{{300, 36, 320, 48}, {220, 95, 240, 108}};
constexpr ControlPlace kHistoryButtonPlace{{45, 0, 55, 19}, {45, 0, 55, 19}};
constexpr ControlPlace kHistoryPlace{{0, 19, 50, 150}, {0, 19, 50, 150}};
constexpr ControlPlace kBidNamesPlace{{104, 48, 212, 178}, {0, 108, 120, 270}};
constexpr ControlPlace kAskNamesPlace{{212, 48, 320, 178}, {120, 108, 240, 270}};

struct SectionTexts {
    const wchar_t* english;
    const wchar_t* traditional;
    const wchar_t* simplified;
};
// OnSectionSelected reads the box index as a STOCK_* value, so this order is the numbering it
// tests. The first three are sections; the rest are commands.
constexpr SectionTexts kSectionTexts[6] = {
    {L"Quote", L"報價", L"报价"},      {L"Broker", L"經紀", L"经纪"},     {L"Studies", L"指標", L"指标"},
    {L"Chart", L"圖表", L"图表"},      {L"Background", L"背景", L"背景"}, {L"Intraday", L"當天", L"当天"},
};

// The fundamentals block: key, stock field, stock labels, warrant field,
// warrant piece, warrant labels.
struct Fundamental {
    const wchar_t* key;
    const wchar_t* stockField;
    const wchar_t* stockEnglish;
    const wchar_t* stockChinese;
    const wchar_t* warrantField;
    int warrantPiece;
    const wchar_t* warrantEnglish;
    const wchar_t* warrantChinese;
};
// In warrant mode, two keys share one warrant field and differ only in the piece. For example,
// "P.E" and "Yield%" both read "+52", taking pieces 1 and 2 of a "/"-separated value. Piece 0 is
// used in stock mode.
constexpr Fundamental kFundamentals[4] = {
    {L"P.E", L"L180", L"P.E", L"市盈率", L"+52", 1, L"Strike", L"換股價"},
    {L"Yield%", L"L181", L"Yield%", L"周息率", L"+52", 2, L"C.Ratio", L"兌換率"},
    {L"EPS", L"L177", L"EPS", L"每股盈利", L"+51", 1, L"Premium", L"溢價"},
    {L"DPS", L"L178", L"DPS", L"派息", L"+51", 2, L"G.Ratio", L"槓桿"},
};

// Only ASCII digits count.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Language 1 is English and 2 is simplified; every other value gives the traditional text.
CString Lang(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified, int language) {
    return language == 1 ? CString(english) : language == 2 ? CString(simplified) : CString(traditional);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and set-up

CKvPDAFpgHkexs::CKvPDAFpgHkexs() : m_history(this) {}

CKvPDAFpgHkexs::~CKvPDAFpgHkexs() {
    // Symbols and history are saved while the active list still exists.
    SaveSymbols();
    // No watcher of the page's own lists may outlive them: the base's
    // destructor only knows its two lists.
    if (IsOnline()) UnwatchAll();
    DeleteGadgets(m_brokerEnglish);
    DeleteGadgets(m_brokerChinese);
    // The broker cells also sit in a broker list, so the vector is cleared right after those lists
    // go.
    m_brokerCells.clear();
    DeleteGadgets(m_studiesEnglish);
    DeleteGadgets(m_studiesChinese);
}

CString CKvPDAFpgHkexs::SectionText(int entry, int language) {
    // Entries outside 0 to 5 give an empty string.
    if (entry < 0 || entry > 5) return CString();
    const SectionTexts& t = kSectionTexts[entry];
    return Lang(t.english, t.traditional, t.simplified, language);
}

// Always the first entry of the link box; OnLinkCodeSelected ignores index 0 for this reason.
CString CKvPDAFpgHkexs::LinkHeader(int language) { return Lang(L"Link", L"聯繫", L"联系", language); }

// Every control starts at its landscape place, and PlaceControls moves them later. The names
// button, history box and both name lists start hidden.
void CKvPDAFpgHkexs::CreateControls() {
    const RECT r = ScaleRect(kSectionPlace.landscape);
    m_sections.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, r, this, IDC_STOCK_SECTION);
    m_links.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, ScaleRect(kLinkPlace.landscape), this,
                   IDC_STOCK_LINKS);
    // Reserves room for 100 link codes of about 10 bytes each.
    m_links.InitStorage(100, 10);
    m_namesButton.Create(L"S", WS_CHILD | WS_VISIBLE, ScaleRect(kNamesPlace.landscape), this, IDC_STOCK_NAMES);
    m_namesButton.ShowWindow(SW_HIDE);
    m_historyButton.Create(L">", WS_CHILD | WS_VISIBLE, ScaleRect(kHistoryButtonPlace.landscape), this,
                           IDC_STOCK_HISTORY_BUTTON);
    m_history.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, ScaleRect(kHistoryPlace.landscape), this,
                     IDC_STOCK_HISTORY);
    m_history.ShowWindow(SW_HIDE);
    // Each name list's place and id are chosen by comparing its address with m_bidNames.
    for (CListBox* names : {&m_bidNames, &m_askNames}) {
        names->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                      ScaleRect(names == &m_bidNames ? kBidNamesPlace.landscape : kAskNamesPlace.landscape), this,
                      names == &m_bidNames ? IDC_STOCK_BID_NAMES : IDC_STOCK_ASK_NAMES);
        names->ShowWindow(SW_HIDE);
        names->InitStorage(kBrokerNameRows, 20);
    }
}

void CKvPDAFpgHkexs::PlaceControls(bool landscape) {
    struct Placed {
        CWnd* wnd;
        const ControlPlace* place;
    };
    const Placed all[] = {{&m_sections, &kSectionPlace},     {&m_links, &kLinkPlace},
                          {&m_namesButton, &kNamesPlace},    {&m_historyButton, &kHistoryButtonPlace},
                          {&m_history, &kHistoryPlace},      {&m_bidNames, &kBidNamesPlace},
                          {&m_askNames, &kAskNamesPlace}};
    for (const Placed& p : all) {
        // Controls not yet created are skipped, so this may run before CreateControls.
        if (!p.wnd->GetSafeHwnd()) continue;
        const RECT r = ScaleRect(landscape ? p.place->landscape : p.place->portrait);
        p.wnd->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void CKvPDAFpgHkexs::FillSectionBox() {
    if (!m_sections.GetSafeHwnd()) return;
    const int language = Language();
    // Appends the six entries; callers empty the box first with ResetContent.
    for (int i = 0; i < 6; ++i) m_sections.AddString(SectionText(i, language));
}

void CKvPDAFpgHkexs::ResetLinkBox() {
    if (!m_links.GetSafeHwnd()) return;
    m_links.ResetContent();
    m_links.AddString(LinkHeader(Language()));
    m_links.SetCurSel(0);
}

// Fills both lists with kBrokerNameRows blank rows of 19 spaces. FillBrokerNames replaces rows by
// deleting and inserting at an index, so the rows must already be there.
void CKvPDAFpgHkexs::ResetBrokerNames() {
    if (!m_bidNames.GetSafeHwnd() || !m_askNames.GetSafeHwnd()) return;
    m_bidNames.ResetContent();
    m_askNames.ResetContent();
    const CString blank(L' ', 19);
    for (int i = 0; i < kBrokerNameRows; ++i) {
        m_bidNames.AddString(blank);
        m_askNames.AddString(blank);
    }
}

// The order matters. The gadgets are deleted before the layout is rebuilt, and the active list is
// chosen before other lists' edit boxes are hidden. LoadSymbols runs only after that, since it
// returns early without an active list.
int CKvPDAFpgHkexs::LoadSettings(CString) {
    m_extentEnglish = m_extentChinese = CSize(320, 168);
    if (GetSafeHwnd() && !m_sections.GetSafeHwnd()) CreateControls();
    DeleteAllGadgets();
    BuildLayout(IsLandscapeArea());
    if (m_sections.GetSafeHwnd()) {
        m_sections.ResetContent();
        FillSectionBox();
        m_sections.SetCurSel(0);
    }
    m_crBack = m_crBackEnglish = m_crBackChinese = kPageBack;
    // The name given is not used: the page is always "HKEXS.fpg" at set-up.
    m_pageName = L"HKEXS.fpg";
    m_fileValues[0] = m_fileValues[1] = 0;
    m_fileValues[2] = m_fileValues[3] = 1;
    ResetLinkBox();
    ResetBrokerNames();
    m_bBrokerNamesShown = 0;
    m_nSection = 0;
    m_flags = m_flagsEnglish = m_flagsChinese = 0;
    ChooseActiveByLanguage();
    // Only the active list's symbol boxes stay on screen.
    for (CGadgetList* list : AllLists())
        if (list != m_pActive) ShowSymbolEdits(list, false);
    LoadSymbols();
    ApplyScrollSizes();
    return 1;
}

// ---------------------------------------------------------------------------
// Layouts and turning

void CKvPDAFpgHkexs::BuildLandscapeLayout() {
    // Both languages' lists are built for all three sections. The broker cells are built once and
    // handed only to the broker list of the current language.
    PlaceControls(true);
    BuildStockRows(this, &m_english, StockSummaryLayout(true), true);
    BuildStockRows(this, &m_brokerEnglish, StockBrokerLayout(true), true);
    BuildStockRows(this, &m_studiesEnglish, StockStudiesLayout(true), true);
    BuildStockRows(this, &m_chinese, StockSummaryLayout(true), false);
    BuildStockRows(this, &m_brokerChinese, StockBrokerLayout(true), false);
    BuildStockRows(this, &m_studiesChinese, StockStudiesLayout(true), false);
    BuildBrokerCells(this, &m_brokerCells, true);
    HandCellsToBrokerList();
}

void CKvPDAFpgHkexs::BuildPortraitLayout() {
    PlaceControls(false);
    BuildStockRows(this, &m_english, StockSummaryLayout(false), true);
    BuildStockRows(this, &m_brokerEnglish, StockBrokerLayout(false), true);
    BuildStockRows(this, &m_studiesEnglish, StockStudiesLayout(false), true);
    BuildStockRows(this, &m_chinese, StockSummaryLayout(false), false);
    BuildStockRows(this, &m_brokerChinese, StockBrokerLayout(false), false);
    BuildStockRows(this, &m_studiesChinese, StockStudiesLayout(false), false);
    BuildBrokerCells(this, &m_brokerCells, false);
    HandCellsToBrokerList();
}

void CKvPDAFpgHkexs::HandCellsToBrokerList() {
    // Appends the cells and skips null ones. UpdateCommandBar strips them from both broker lists
    // before calling this again.
    CGadgetList& target = Language() == 1 ? m_brokerEnglish : m_brokerChinese;
    for (CGadgetObj* g : m_brokerCells)
        if (g) target.push_back(g);
}

void CKvPDAFpgHkexs::BuildLayout(bool landscape) {
    // The orientation's extent is set on both languages before the build.
    const CSize extent = OrientationExtent(landscape);
    m_extentEnglish = m_extentChinese = extent;
    if (landscape)
        BuildLandscapeLayout();
    else
        BuildPortraitLayout();
    // The extent in force follows the new orientation, so the background
    // and the scroll range fit the new layout.
    m_extent = extent;
    // A page in warrant mode keeps its warrant figures through a turn.
    if (m_bWarrant) ApplyWarrantMode();
}

void CKvPDAFpgHkexs::DeleteAllGadgets() {
    DeleteGadgets(m_english);
    DeleteGadgets(m_chinese);
    DeleteGadgets(m_brokerEnglish);
    DeleteGadgets(m_brokerChinese);
    m_brokerCells.clear();
    DeleteGadgets(m_studiesEnglish);
    DeleteGadgets(m_studiesChinese);
}

// Returns null for anything but the three sections, and callers then keep the list they had.
CGadgetList* CKvPDAFpgHkexs::SectionList(int section, int language) {
    const bool english = language == 1;
    switch (section) {
    case STOCK_SUMMARY: return english ? &m_english : &m_chinese;
    case STOCK_BROKER: return english ? &m_brokerEnglish : &m_brokerChinese;
    case STOCK_STUDIES: return english ? &m_studiesEnglish : &m_studiesChinese;
    default: return nullptr;
    }
}

void CKvPDAFpgHkexs::OnLayoutChanged(int, int, int, int) {
    // The shared rebuild clears the summary lists; the section, broker and
    // studies lists go here, and the section shown stays the active one.
    RebuildKeepingSymbols(this, [this] {
        // Symbol boxes are hidden before their gadgets are deleted.
        ShowSymbolEdits(m_pActive, false);
        DeleteAllGadgets();
        BuildLayout(GetLandscape() != 0);
        ChooseActiveByLanguage();
        const int sel = m_sections.GetSafeHwnd() ? m_sections.GetCurSel() : m_nSection;
        // The section box overrides the language's default list. m_flags is 1 only for the broker
        // section, which is the test the names button uses in OnCommand.
        if (CGadgetList* list = SectionList(sel, Language())) m_pActive = list;
        m_flags = sel == STOCK_BROKER ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------
// Sections and language

void CKvPDAFpgHkexs::ShowSection(int section) {
    // A value outside the three sections only repaints.
    if (section < STOCK_SUMMARY || section > STOCK_STUDIES) {
        if (GetSafeHwnd()) Invalidate(TRUE);
        return;
    }
    // Data is stopped while the list is swapped. The symbols are copied so the typed code carries
    // into the new section.
    m_flags = section == STOCK_BROKER ? 1 : 0;
    StopData();
    ShowSymbolEdits(m_pActive, false);
    CGadgetList* old = m_pActive;
    m_pActive = SectionList(section, Language());
    CopyGadgetSymbols(old, m_pActive);
    ShowSymbolEdits(m_pActive, true);
    const bool broker = section == STOCK_BROKER;
    if (m_namesButton.GetSafeHwnd()) m_namesButton.ShowWindow(broker ? SW_SHOW : SW_HIDE);
    // The name lists show only in the broker section, and only while they are toggled on.
    const bool names = broker && m_bBrokerNamesShown;
    if (m_bidNames.GetSafeHwnd()) m_bidNames.ShowWindow(names ? SW_SHOW : SW_HIDE);
    if (m_askNames.GetSafeHwnd()) m_askNames.ShowWindow(names ? SW_SHOW : SW_HIDE);
    StartData();
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CKvPDAFpgHkexs::OnSectionSelected() {
    if (!m_sections.GetSafeHwnd()) return;
    const int sel = m_sections.GetCurSel();
    if (sel < 0) return;
    // A section entry becomes the remembered section; a command entry does not.
    if (sel <= STOCK_STUDIES) {
        m_nSection = sel;
        ShowSection(sel);
        return;
    }
    if (sel > STOCK_INTRADAY) return;
    // The command entries leave the box on the section shown.
    m_sections.SetCurSel(m_nSection);
    if (sel == STOCK_BACKGROUND) {
        ShowCompanyInfo();
        return;
    }
    PageHost* host = PageHost::Get();
    if (!host || !m_pActive) return;
    std::vector<CString> codes;
    for (CGadgetObj* o : *m_pActive) {
        if (o->GetKind() != GADGET_SYMBOL || o->m_key != L"stock") continue;
        auto* g = static_cast<CGadgetSymbolObj*>(o);
        // The subscription is remembered apart from the symbol, so
        // formatting here never loses it.
        FormatSymbol(g, CString(), false);
        // Each code is the first 10 characters of the formatted symbol. Chart opens only the first
        // stock symbol, while Intraday opens one page for each stock symbol gadget in the list.
        codes.push_back(g->m_symbol.Left(10));
        if (sel == STOCK_CHART) break;
    }
    // Opening another page hides this one; nothing of it is used after.
    for (const CString& code : codes) host->OpenPage(sel == STOCK_CHART ? PAGE_CHART : PAGE_INTRADAY, CString(), code);
}

// Rebuilds the command bar in the current language. Data is stopped and restarted only for a page
// that is both visible and online.
void CKvPDAFpgHkexs::UpdateCommandBar() {
    const bool online = IsOnline();
    if (m_bVisible && online) StopData();
    const int language = Language();
    if (m_sections.GetSafeHwnd()) {
        const int sel = m_sections.GetCurSel();
        m_sections.ResetContent();
        FillSectionBox();
        // The section box is refilled in the new language at the same index.
        m_sections.SetCurSel(sel);
    }
    if (m_links.GetSafeHwnd()) {
        // The link box keeps its codes; only the header entry at index 0 is replaced.
        if (m_links.GetCount() > 0) m_links.DeleteString(0);
        m_links.InsertString(0, LinkHeader(language));
        m_links.SetCurSel(0);
    }
    ShowSymbolEdits(m_pActive, false);
    // The broker cells move to the broker list of the new language.
    for (CGadgetList* list : {&m_brokerEnglish, &m_brokerChinese})
        std::erase_if(*list, [](CGadgetObj* g) {
            // A broker cell is recognised here as an item gadget whose key starts with 1–9.
            return g->GetKind() == GADGET_ITEM && !g->m_key.IsEmpty() && g->m_key[0] >= L'1' && g->m_key[0] <= L'9';
        });
    CGadgetList* old = m_pActive;
    const LONG flags = m_flags;
    // The list ChooseActiveByLanguage picks is undone at once, and the section box decides
    // instead. m_flags is restored from the copy and stored in the slot of the new language.
    ChooseActiveByLanguage();
    m_pActive = old;
    const int sel = m_sections.GetSafeHwnd() ? m_sections.GetCurSel() : m_nSection;
    if (CGadgetList* list = SectionList(sel, language)) m_pActive = list;
    m_flags = flags;
    if (language == 1)
        m_flagsEnglish = flags;
    else
        m_flagsChinese = flags;
    HandCellsToBrokerList();
    CopyGadgetSymbols(old, m_pActive);
    ShowSymbolEdits(m_pActive, true);
    ApplyScrollSizes();
    if (m_bVisible) {
        // Only a page on show takes the keyboard.
        if (CGadgetSymbolObj* first = FirstSymbolGadget(); first && first->m_edit.GetSafeHwnd())
            first->m_edit.SetFocus();
        if (online) StartData();
        if (GetSafeHwnd()) Invalidate(TRUE);
    }
}

void CKvPDAFpgHkexs::ShowPage() {
    ShowWindowOnly();
    ShowSymbolEdits(m_pActive, true);
    if (CGadgetSymbolObj* first = FirstSymbolGadget(); first && first->m_edit.GetSafeHwnd()) first->m_edit.SetFocus();
    // Data starts only when online.
    if (IsOnline()) StartData();
}

BOOL CKvPDAFpgHkexs::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    // A command counts only when it comes from that control's own window handle.
    auto from = [lp](const CWnd& w) { return w.GetSafeHwnd() && lp == reinterpret_cast<LPARAM>(w.GetSafeHwnd()); };
    if (from(m_historyButton) && id == IDC_STOCK_HISTORY_BUTTON && code == BN_CLICKED) {
        if (m_history.GetSafeHwnd()) m_history.ShowWindow(m_history.IsWindowVisible() ? SW_HIDE : SW_SHOW);
        return TRUE;
    }
    if (from(m_namesButton) && id == IDC_STOCK_NAMES && code == BN_CLICKED) {
        // Outside the broker section, the names button does nothing but is still treated as
        // handled.
        if (m_flags != 0) {
            m_bBrokerNamesShown = m_bBrokerNamesShown ? 0 : 1;
            const int show = m_bBrokerNamesShown ? SW_SHOW : SW_HIDE;
            if (m_bidNames.GetSafeHwnd()) m_bidNames.ShowWindow(show);
            if (m_askNames.GetSafeHwnd()) m_askNames.ShowWindow(show);
        }
        return TRUE;
    }
    if (from(m_sections) && code == CBN_SELCHANGE) {
        OnSectionSelected();
        return TRUE;
    }
    if (from(m_links) && code == CBN_SELCHANGE) {
        OnLinkCodeSelected();
        return TRUE;
    }
    return CKvPDAFullPage::OnCommand(wp, lp);
}

void CKvPDAFpgHkexs::OnLButtonDown(UINT flags, CPoint pt) {
    // Any click on the page closes the history box before the base handles it.
    if (m_history.GetSafeHwnd()) m_history.ShowWindow(SW_HIDE);
    CKvPDAFullPage::OnLButtonDown(flags, pt);
}

// ---------------------------------------------------------------------------
// Symbols and history

void CKvPDAFpgHkexs::RefreshHistoryBox() {
    if (!m_history.GetSafeHwnd()) return;
    // The box mirrors m_historySymbols in the same order, so index i in both is the same entry.
    m_history.ResetContent();
    for (const CString& s : m_historySymbols) m_history.AddString(s);
}

void CKvPDAFpgHkexs::AddToHistory(const CString& text) {
    // The list box may have been emptied by its own menu: it is the
    // history while it exists.
    if (m_history.GetSafeHwnd() && m_history.GetCount() != static_cast<int>(m_historySymbols.size())) {
        m_historySymbols.clear();
        for (int i = 0; i < m_history.GetCount(); ++i) {
            CString s;
            m_history.GetText(i, s);
            m_historySymbols.push_back(s);
        }
    }
    // An empty text is no symbol to go back to.
    if (text.IsEmpty()) return;
    // Moves a repeated entry to the front. For example, [A,B,C] plus B becomes [A,C] and then
    // [B,A,C].
    for (std::size_t i = 0; i < m_historySymbols.size(); ++i)
        if (m_historySymbols[i] == text) {
            m_historySymbols.erase(m_historySymbols.begin() + static_cast<std::ptrdiff_t>(i));
            if (m_history.GetSafeHwnd()) m_history.DeleteString(static_cast<UINT>(i));
            break;
        }
    m_historySymbols.insert(m_historySymbols.begin(), text);
    if (m_history.GetSafeHwnd()) m_history.InsertString(0, text);
    // The oldest entries are dropped from the end until kMaxHistory remain, deleting box row
    // kMaxHistory on each pass.
    while (static_cast<int>(m_historySymbols.size()) > kMaxHistory) {
        m_historySymbols.pop_back();
        if (m_history.GetSafeHwnd()) m_history.DeleteString(static_cast<UINT>(kMaxHistory));
    }
}

int CKvPDAFpgHkexs::OnSymbolReply(int row, int column) {
    CGadgetObj* g = ActiveAt(row);
    if (!g) return 0;
    if (g->GetKind() == GADGET_SYMBOL) {
        // Broker names and link codes of the symbol shown before are not
        // left standing beside another symbol.
        const CString code = SymbolCode(static_cast<CGadgetSymbolObj*>(g)->m_symbol);
        // An empty code resets nothing, and a repeat of the shown code keeps the names and links.
        if (!code.IsEmpty() && code != m_shownCode) {
            ResetBrokerNames();
            ResetLinkBox();
            m_shownCode = code;
        }
    }
    // The gadget's text goes to the history whatever the gadget's kind; AddToHistory drops an
    // empty text.
    AddToHistory(g->GetText());
    return CKvPDAFullPage::OnSymbolReply(row, column);
}

void CKvPDAFpgHkexs::OnHistorySymbolPicked() {
    if (!m_history.GetSafeHwnd() || !m_pActive) return;
    const int sel = m_history.GetCurSel();
    CString picked;
    if (sel >= 0) {
        m_history.GetText(sel, picked);
        // The picked entry is uppercased before it fills every symbol box of the active list.
        picked.MakeUpper();
    }
    // The gadgets are not added or removed by a commit; copy all the same.
    const CGadgetList list = *m_pActive;
    for (CGadgetObj* o : list) {
        if (o->GetKind() != GADGET_SYMBOL) continue;
        auto* g = static_cast<CGadgetSymbolObj*>(o);
        if (sel >= 0) g->m_edit.SetBoxText(picked);
        if (g->m_edit.GetSafeHwnd()) {
            // The one-line box: the caret at the start, nothing selected.
            const int lines = g->m_edit.GetLineCount();
            if (lines > 0) g->m_edit.SetSel(0, lines - 1);
            g->m_edit.Invalidate();
            g->m_edit.SetFocus();
        }
        // Without a pick the box's own text is committed: the same text as
        // the gadget's changes nothing.
        g->CommitEditText(g->m_edit.m_text);
    }
}

void CKvPDAFpgHkexs::SetSymbol(CString symbol) { CKvPDAFullPage::SetSymbol(symbol); }

void CKvPDAFpgHkexs::LoadSymbols() {
    if (!m_pActive) return;
    const CString path = SymbolFilePath();
    if (path.IsEmpty()) return;
    // The path is remembered so SaveSymbols can tell whether it is writing the file that was
    // loaded.
    m_loadedSymbolPath = path;
    // A file that cannot be read whole is not read at all.
    if (m_symbolFile.Check(path) && FileExists(path)) ReadHistoryFile(path);
    // The expected file text is recorded from the state just read. The watch fires only while the
    // page still has a list, the path is unchanged and the text now differs.
    m_symbolFile.Loaded(HistoryFileText(HistoryNow()));
    m_symbolFile.WatchChanges([this] {
        return m_pActive && SymbolFilePath() == m_loadedSymbolPath && m_symbolFile.DiffersFromLoaded(HistoryFileText(HistoryNow()));
    });
}

void CKvPDAFpgHkexs::ReadHistoryFile(const CString& path) {
    // The symbols are read first, then the history, and then the box is refilled from it.
    ReadSymbolFile(path);
    m_historySymbols = ReadHistory(path);
    RefreshHistoryBox();
}

std::vector<CString> CKvPDAFpgHkexs::ReadHistory(const CString& path) {
    std::vector<CString> history;
    // Keys SYM0 up to SYM(kMaxHistory−1) are tried, and missing ones are skipped, so gaps close
    // up. Text from the first comma on is dropped, so "A,B" gives "A".
    for (int i = 0; i < kMaxHistory; ++i) {
        CString key;
        key.Format(L"SYM%d", i);
        CString value;
        if (!ReadIniValue(path, L"HISTSYMBOL", key.str(), value, kMaxHistoryText)) continue;
        const int comma = value.Find(L',');
        if (comma >= 0) value = value.Left(comma);
        history.push_back(value);
    }
    return history;
}

std::vector<CString> CKvPDAFpgHkexs::HistoryNow() const {
    // The list box is the history while it exists (its menu may have
    // emptied it); afterwards the page's own copy is.
    if (!m_history.GetSafeHwnd()) return m_historySymbols;
    std::vector<CString> history;
    // At most kMaxHistory rows are taken from the box.
    for (int i = 0; i < m_history.GetCount() && i < kMaxHistory; ++i) {
        CString s;
        m_history.GetText(i, s);
        history.push_back(s);
    }
    return history;
}

void CKvPDAFpgHkexs::SaveSymbols() {
    if (!m_pActive) return;
    // The box's current contents become the page's history before the file text is built.
    m_historySymbols = HistoryNow();
    // The file follows the page name: "HKEXW.rec" while a warrant is shown.
    const CString path = SymbolFilePath();
    if (path.IsEmpty()) return;
    const CString text = HistoryFileText(m_historySymbols);
    if (path == m_loadedSymbolPath) {
        // The loaded file is rewritten only when its guard allows it.
        if (m_symbolFile.MayRewrite(path, text)) m_symbolFile.Write(path, text);
    } else {
        // A file the page did not load ("HKEXW.rec" while a warrant is
        // shown) is replaced, the page's name having changed with the
        // symbol; kept beside first unless it is exactly what the page
        // would write had it read it.
        CSettingsFileGuard other;
        if (other.Check(path) && FileExists(path))
            other.Loaded(SymbolSectionTextOf(path) + HistorySectionText(ReadHistory(path)));
        other.Changed();
        if (!other.MayRewrite(path, text)) return;
        // Written whole through a temporary.
        other.Write(path, text);
    }
}

CString CKvPDAFpgHkexs::HistoryFileText(const std::vector<CString>& history) const {
    // LoadSymbols and SaveSymbols build the text the same way, so an unchanged state gives
    // identical text.
    return SymbolSectionText() + HistorySectionText(history);
}

CString CKvPDAFpgHkexs::HistorySectionText(const std::vector<CString>& history) {
    CString text = L"[HISTSYMBOL]\r\n";
    // Keys follow the position in the vector, so a skipped entry leaves a gap. For example, entry
    // 1 skipped gives SYM0 and SYM2, and ReadHistory reads both.
    for (std::size_t i = 0; i < history.size(); ++i) {
        // An entry that would break its line is not written.
        if (!FitsOneLine(history[i])) continue;
        CString line;
        line.Format(L"SYM%d=%s\r\n", static_cast<int>(i), history[i].GetString());
        text += line;
    }
    return text;
}

// ---------------------------------------------------------------------------
// Field updates, link codes and broker names

CString CKvPDAFpgHkexs::ShortenAmount(const CString& value) {
    CString plain = value;
    plain.Remove(L',');
    const double v = ParseDecimal(plain);
    if (v < 1000000.0) return value;
    CString out;
    out.Format(L"%.2fM", v * 0.000001);
    return out;
}

// Both "<=" and "," end a piece, and empty pieces between separators are kept but a trailing one
// is not. For example, "A<=B,C" gives [A,B,C], "A,,B" gives [A,,B] and "A," gives [A].
std::vector<CString> CKvPDAFpgHkexs::SplitLinkCodes(const CString& value) {
    std::vector<CString> out;
    std::wstring piece;
    const std::wstring& v = value.str();
    for (std::size_t i = 0; i < v.size();) {
        if (v[i] == L'<' && i + 1 < v.size() && v[i + 1] == L'=') {
            out.emplace_back(piece.c_str());
            piece.clear();
            i += 2;
        } else if (v[i] == L',') {
            out.emplace_back(piece.c_str());
            piece.clear();
            ++i;
        } else {
            piece.push_back(v[i++]);
        }
    }
    if (!piece.empty()) out.emplace_back(piece.c_str());
    return out;
}

void CKvPDAFpgHkexs::FillLinkCodes(const CString& value) {
    if (!m_links.GetSafeHwnd()) return;
    // The header comes first, so a code's box index is its split index plus one.
    ResetLinkBox();
    for (const CString& code : SplitLinkCodes(value)) m_links.AddString(code);
}

void CKvPDAFpgHkexs::OnLinkCodeSelected() {
    if (!m_links.GetSafeHwnd() || !m_pActive) return;
    const int sel = m_links.GetCurSel();
    // Index 0 is the header, and −1 means no selection.
    if (sel <= 0) return;
    CString code;
    m_links.GetLBText(sel, code);
    if (code.IsEmpty()) return;
    StopData();
    code.TrimLeft();
    for (CGadgetObj* o : *m_pActive) {
        if (o->GetKind() != GADGET_SYMBOL || o->m_key != L"stock") continue;
        auto* g = static_cast<CGadgetSymbolObj*>(o);
        g->SetTextAndBox(code);
        if (g->m_edit.GetSafeHwnd()) g->m_edit.Invalidate();
        // Each stock symbol gadget gets the trimmed code in its box and "H" + code as its symbol,
        // with data stopped around the change.
        g->m_symbol = L"H" + code;
    }
    StartData();
}

void CKvPDAFpgHkexs::FillBrokerNames(int row, CString value) {
    while (value.GetLength() < 20) value += L' ';
    PageHost* host = PageHost::Get();
    const CBrokerNameTable* table = host ? host->GetBrokerNames() : nullptr;
    const int language = Language();
    // With no name table, or none for this language, the lists stay as they are.
    if (!table || table->GetCount(language) == 0) return;
    if (row < 1 || row > 20) return;
    CListBox& list = row <= 10 ? m_bidNames : m_askNames;
    if (!list.GetSafeHwnd()) return;
    // Rows 1–10 go to the bid list and rows 11–20 to the ask list. Chunk k of row r lands at base
    // + 10·k, so row 12 fills ask rows 1, 11, 21 and 31.
    const int base = row <= 10 ? row - 1 : row - 11;
    for (int k = 0; k < 4; ++k) {
        const CString chunk = value.Mid(5 * k, 5);
        const int index = base + 10 * k;
        list.DeleteString(static_cast<UINT>(index));
        CString entry;
        const long number = WideToLong(chunk);
        // A chunk with digits at positions 0 and 3 and a value from 1 to 65535 becomes a broker
        // name, converted to GB for language 2. A chunk with a digit at position 4 or 2 is shown
        // as it is, padded; anything else shows a blank row.
        if (IsDigit(chunk[0]) && IsDigit(chunk[3]) && number > 0 && number <= 0xFFFF) {
            entry = table->GetBrokerName(static_cast<WORD>(number), language);
            if (language == 2) entry = ConvertBig5ToGb(entry);
        } else if (IsDigit(chunk[4]) || IsDigit(chunk[2])) {
            entry = chunk + CString(L' ', 15);
        } else {
            entry = CString(L' ', 20);
        }
        list.InsertString(index, entry);
    }
}

int CKvPDAFpgHkexs::OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                                 const CString& given) {
    CString value = given;
    if (field == kLastPriceChangeField && m_pActive) {
        const long colour = ChangeSignColour(value, kFlatColour, kUpColour, kDownColour);
        // A negative colour from ChangeSignColour leaves the gadgets as they are.
        if (colour >= 0)
            for (CGadgetObj* g : *m_pActive)
                if (g->m_key == L"L.Trade") {
                    g->m_crText = static_cast<COLORREF>(colour);
                    if (GetSafeHwnd()) DrawGadget(g);
                }
    }
    if (field == kVolumeField || field == kTurnoverField) value = ShortenAmount(value);
    if (CGadgetObj* g = ActiveAt(row)) {
        const CString& key = g->m_key;
        // Broker rows are keyed by a leading 1–9 with an 'a' after the first character. The number
        // WideToInt reads must be 1–20. The base still receives the value as it came.
        if (!key.IsEmpty() && key[0] >= L'1' && key[0] <= L'9' && key.Find(L'a', 1) > 0) {
            const int n = WideToInt(key);
            if (n >= 1 && n <= 20) FillBrokerNames(n, value);
        } else if (key == L"Link") {
            FillLinkCodes(value);
        }
    }
    return CKvPDAFullPage::OnFieldValue(row, column, symbol, field, change, value);
}

// ---------------------------------------------------------------------------
// Warrant mode and company information

void CKvPDAFpgHkexs::ApplyWarrantMode() {
    // Only the summary lists carry the fundamentals. Items swap their field code and piece, and
    // plain gadgets swap their caption by the list's language.
    const bool warrant = m_bWarrant != 0;
    for (CGadgetList* list : {&m_english, &m_chinese}) {
        const bool english = list == &m_english;
        for (CGadgetObj* g : *list)
            for (const Fundamental& f : kFundamentals) {
                if (g->m_key != f.key) continue;
                if (g->GetKind() == GADGET_ITEM) {
                    auto* item = static_cast<CGadgetItemObj*>(g);
                    item->m_fieldCode = warrant ? f.warrantField : f.stockField;
                    item->SetDisplayFormat(L"/", warrant ? f.warrantPiece : 0);
                } else if (g->GetKind() == GADGET_PLAIN) {
                    g->m_caption = english ? (warrant ? f.warrantEnglish : f.stockEnglish)
                                           : (warrant ? f.warrantChinese : f.stockChinese);
                }
            }
    }
}

int CKvPDAFpgHkexs::UpdateExtraFields(const CString& pageName, const CString&) {
    // Mode changes only when the named page differs from the current mode, and other names are
    // ignored. m_pageName changes with the mode, which moves SymbolFilePath to the other file.
    if (pageName.CompareNoCase(kWarrantPageName) == 0 && !m_bWarrant) {
        m_bWarrant = 1;
        m_pageName = kWarrantPageName;
        ApplyWarrantMode();
    } else if (pageName.CompareNoCase(kStockPageName) == 0 && m_bWarrant) {
        m_bWarrant = 0;
        m_pageName = kStockPageName;
        ApplyWarrantMode();
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
    return 0;
}

CString CKvPDAFpgHkexs::CompanyInfoPath(const CString& code, int language) {
    CString out;
    // English reads "Company\E<code>" and every other language "Company\C<code>"; code 5 in
    // English gives "Company\E5". An empty result means the path is refused.
    const CString rel = CString(L"Company\\") + (language == 1 ? L"E" : L"C") + code;
    // The code comes from the user, a saved file or the server's link
    // codes: it must name one file inside the company folder.
    if (code.IsEmpty() || !IsSafeFileName(code) || !SafeDataSubPath(rel, out)) return CString();
    return out;
}

void CKvPDAFpgHkexs::ShowCompanyInfo() {
    if (!IsOnline() || !m_pActive) return;
    // Only the first stock symbol gadget of the active list is used.
    CGadgetSymbolObj* g = nullptr;
    for (CGadgetObj* o : *m_pActive)
        if (o->GetKind() == GADGET_SYMBOL && o->m_key == L"stock") {
            g = static_cast<CGadgetSymbolObj*>(o);
            break;
        }
    if (!g) return;
    FormatSymbol(g, CString(), false);
    const CString code = SymbolCode(g->m_symbol);
    if (code.IsEmpty()) return;
    const int language = Language();
    const CString path = CompanyInfoPath(code, language);
    if (path.IsEmpty()) {
        Status(Lang(L"No company information for ", L"沒有公司資料: ", L"没有公司资料: ", language) + code);
        return;
    }
    // Linux keeps no creation time: the age is the file's modification
    // time against the file system's clock.
    // The file layer refuses a linked company folder: an outside file is
    // neither aged, deleted nor shown.
    const std::int64_t modified = GetFileModSeconds(path);
    // An expired file is deleted, so the read below finds it missing and a fresh request goes out.
    if (modified >= 0 && IsRegularFileNative(ResolvePath(path)) &&
        static_cast<long long>(std::time(nullptr)) - static_cast<long long>(modified) > kCompanyInfoLife)
        DeleteFile(path);
    std::string bytes;
    switch (ReadFileBytesChecked(path, bytes, kMaxCompanyFile)) {
    case FileRead::Ok:
        break;
    case FileRead::Missing: {
        PageHost* host = PageHost::Get();
        CSessionBase* session = host ? host->GetSession() : nullptr;
        if (!session) return;
        // Asked for every time the file is not there; the user chooses
        // "Background" again once the answer has been kept.
        const std::string narrow = WideToMultiByte(CP_BIG5, g->m_symbol.str().c_str(), g->m_symbol.str().size()).substr(0, 80);
        session->SendCompanyInfoRequest(language == 1 ? 'E' : 'C', narrow.c_str());
        host->FlushSendRing();
        return;
    }
    default:
        // Damaged, too large or not a plain file: nothing is shown and the
        // file is left as it is.
        Status(Lang(L"Company information cannot be shown: ", L"無法顯示公司資料: ", L"无法显示公司资料: ",
                    language) +
               code);
        return;
    }
    const char letter = language == 1 ? 'E' : 'C';
    // Server bytes are converted, prepared for display with the language letter and given CR-LF
    // line ends before the story window shows them.
    CString text = ServerTextToCString(bytes.data(), bytes.size());
    text = CNewsBodyDlg::WithCrLf(CNewsBodyDlg::ForDisplay(text, letter, language));
    NewsStory::Show(text, Lang(L"Company Information", L"公司資料", L"公司资料", language));
}
