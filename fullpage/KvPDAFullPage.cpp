// Sections: construction and layout calls; symbols (format, unmask, month
// codes); subscription (request, reply, release, start, stop); values and
// drawing; language, symbol and double tap.
#include "fullpage/KvPDAFullPage.h"

#include "pages/ChainCommon.h"
#include "pages/PageHost.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/WindowDC.h"
#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <cwctype>
#include <map>
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

IMPLEMENT_DYNCREATE(CKvPDAFullPage, CKvPDAPage)

namespace {

// Field numbers a cell may name: base fields, derived fields, file fields
// the registration can carry in three digits.
bool IsCellField(long n) { return (n >= 33 && n <= 125) || (n >= 128 && n <= 999); }

// The decimal number after the first character of a field code; false when
// the rest is not all digits or too long to be one.
bool CodeNumber(const CString& code, long& n) {
    if (code.GetLength() < 2 || code.GetLength() > 7) return false;
    n = 0;
    for (int i = 1; i < code.GetLength(); ++i) {
        wchar_t c = code[i];
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + (c - L'0');
    }
    return true;
}

constexpr int kLastPriceField = 133;
constexpr int kBidPriceField = 129;
constexpr int kRecordItemField = 63;

}  // namespace

// ---------------------------------------------------------------------------
// Construction and layout calls

CKvPDAFullPage::CKvPDAFullPage() : m_pListener(std::make_unique<CPageListenerAdapter>(this)) {
    m_pActive = Language() == 1 ? &m_english : &m_chinese;
}

CKvPDAFullPage::~CKvPDAFullPage() {
    // The stores must not keep a watcher of this page.
    if (IsOnline()) {
        if (CSecurityStore* s = PageHost::Get()->GetSecurityStore()) s->CancelListener(m_pListener.get());
        UnwatchAll();
    }
    DeleteGadgets(m_english, m_chinese);
}

void CKvPDAFullPage::DeleteGadgets(CGadgetList& list) {
    CGadgetList none;
    DeleteGadgets(list, none);
}

void CKvPDAFullPage::DeleteGadgets(CGadgetList& a, CGadgetList& b) {
    // A page file may put one gadget in both lists, or twice in one: each
    // is deleted once.
    // One sorted array, not a node per gadget: a page of thousands of
    // cells closes without a burst of allocations.
    std::vector<CGadgetObj*> all;
    all.reserve(a.size() + b.size());
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    a.clear();
    b.clear();
    for (CGadgetObj* g : all) delete g;
}

bool CKvPDAFullPage::IsOnline() { return IsAppConnected() != 0; }

int CKvPDAFullPage::Language() {
    PageHost* host = PageHost::Get();
    return host ? host->GetLanguage() : 1;
}

long CKvPDAFullPage::ChangeSignColour(const CString& change, COLORREF flat, COLORREF up, COLORREF down) {
    const int plus = change.Find(L'+');
    if (plus >= 0) return ParseDecimal(change.Mid(plus + 1)) == 0.0 ? flat : up;
    if (change.Find(L'-') >= 0) return down;
    return -1;
}

void CKvPDAFullPage::Status(const CString& text) {
    if (PageHost* host = PageHost::Get()) host->SetStatusText(text);
}

namespace {

void InitGadget(CGadgetObj* g, CKvPDAFullPage* owner, const RECT& rect, const wchar_t* key, const wchar_t* caption,
                COLORREF back, COLORREF frame, COLORREF textColour, int fontHeight, BYTE charSet,
                const wchar_t* face, int frameSwitch, int weight) {
    g->m_rect = ScaleRect(rect);
    LOGFONT lf{};
    lf.lfHeight = MulDivRound(fontHeight, GetScreenDpiY(), 96);
    lf.lfWeight = weight;
    lf.lfCharSet = charSet;
    SetFontFace(lf, face ? face : L"Courier");
    g->m_font = lf;
    g->m_key = key ? key : L"";
    g->m_caption = caption ? caption : L"";
    g->m_crBack = back;
    g->m_crFrame = frame;
    g->m_crText = textColour;
    g->m_bFrame = frameSwitch;
    g->SetOwner(owner);
}

}  // namespace

CGadgetSymbolObj* CKvPDAFullPage::CreateSymbolGadget(CGadgetList* list, const RECT& rect, const wchar_t* key,
                                                     const wchar_t* caption, const wchar_t* text, COLORREF back,
                                                     COLORREF frame, COLORREF textColour, int fontHeight,
                                                     BYTE charSet, const wchar_t* face, int frameSwitch,
                                                     int monthRoll, int requestWhenEmpty, int noBox, int maxRolls,
                                                     int spare, int check, const wchar_t* mask,
                                                     const wchar_t* symbol, const wchar_t* followKey) {
    if (!list) return nullptr;
    auto* g = new CGadgetSymbolObj;
    InitGadget(g, this, rect, key, caption, back, frame, textColour, fontHeight, charSet, face, frameSwitch, 0);
    g->SetText(text ? text : L"");
    g->m_bMonthRoll = monthRoll;
    g->m_bRequestWhenEmpty = requestWhenEmpty;
    g->m_bNoBox = noBox;
    g->m_maxRolls = maxRolls;
    g->m_spare = spare;
    g->m_bCheck = check;
    g->m_mask = mask ? mask : L"*";
    g->m_symbol = symbol ? symbol : L"";
    g->m_followKey = followKey ? followKey : L"";
    list->push_back(g);
    g->CreateEdit();
    return g;
}

CGadgetItemObj* CKvPDAFullPage::CreateItemGadget(CGadgetList* list, const RECT& rect, const wchar_t* key,
                                                 const wchar_t* caption, const wchar_t* text, COLORREF back,
                                                 COLORREF frame, COLORREF textColour, int fontHeight, BYTE charSet,
                                                 const wchar_t* face, int frameSwitch, const wchar_t* sourceKey,
                                                 const wchar_t* fieldCode, int align, int mode, int weight) {
    if (!list) return nullptr;
    auto* g = new CGadgetItemObj;
    InitGadget(g, this, rect, key, caption, back, frame, textColour, fontHeight, charSet, face, frameSwitch, weight);
    g->m_sourceKey = sourceKey ? sourceKey : L"";
    g->m_fieldCode = fieldCode ? fieldCode : L"";
    g->m_align = align;
    g->m_mode = mode;
    g->m_bMode1 = mode == 1;
    g->m_bMode2 = mode == 2;
    g->SetText(text ? text : L"");
    list->push_back(g);
    return g;
}

CGadgetStaticObj* CKvPDAFullPage::CreateStaticGadget(CGadgetList* list, const RECT& rect, const wchar_t* key,
                                                     const wchar_t* caption, const wchar_t* text, COLORREF back,
                                                     COLORREF frame, COLORREF textColour, int fontHeight,
                                                     BYTE charSet, const wchar_t* face, int frameSwitch) {
    if (!list) return nullptr;
    auto* g = new CGadgetStaticObj;
    InitGadget(g, this, rect, key, caption, back, frame, textColour, fontHeight, charSet, face, frameSwitch, 400);
    g->SetText(text ? text : L"");
    list->push_back(g);
    return g;
}

int CKvPDAFullPage::IndexInActive(const CGadgetObj* g) const {
    if (!m_pActive) return -1;
    for (std::size_t i = 0; i < m_pActive->size(); ++i)
        if ((*m_pActive)[i] == g) return static_cast<int>(i);
    return -1;
}

CGadgetObj* CKvPDAFullPage::ActiveAt(int row) const {
    if (!m_pActive || row < 0 || row >= static_cast<int>(m_pActive->size())) return nullptr;
    return (*m_pActive)[static_cast<std::size_t>(row)];
}

CGadgetSymbolObj* CKvPDAFullPage::FirstSymbolGadget() const {
    if (!m_pActive) return nullptr;
    for (CGadgetObj* g : *m_pActive)
        if (g->GetKind() == GADGET_SYMBOL) return static_cast<CGadgetSymbolObj*>(g);
    return nullptr;
}

void CKvPDAFullPage::ChooseActiveByLanguage() {
    if (Language() == 1) {
        m_crBack = m_crBackEnglish;
        m_extent = m_extentEnglish;
        m_flags = m_flagsEnglish;
        m_pActive = &m_english;
    } else {
        m_crBack = m_crBackChinese;
        m_extent = m_extentChinese;
        m_flags = m_flagsChinese;
        m_pActive = &m_chinese;
    }
}

CSize CKvPDAFullPage::DrawExtent() const {
    // An extent from a page file is used as stored; beyond this range (or
    // below zero) it is no page size, and scrolling and painting stop there.
    return CSize(std::clamp<LONG>(m_extent.cx, 0, kMaxDrawCoordinate),
                 std::clamp<LONG>(m_extent.cy, 0, kMaxDrawCoordinate));
}

void CKvPDAFullPage::ApplyScrollSizes() {
    if (GetSafeHwnd()) SetScrollSizes(MM_TEXT, DrawExtent());
}

bool CKvPDAFullPage::IsLandscapeArea() const {
    if (!GetSafeHwnd()) return false;
    CRect r;
    GetClientRect(&r);
    return r.Width() > r.Height();
}

CSize CKvPDAFullPage::OrientationExtent(bool landscape) {
    return landscape ? CSize(ScaleX(320), ScaleY(168)) : CSize(ScaleX(240), ScaleY(248));
}

// ---------------------------------------------------------------------------
// Symbols

bool EndsInMonthCode(const CString& s) {
    const int n = s.GetLength();
    if (n < 3) return false;
    const wchar_t digit = s[n - 1];
    return digit >= L'0' && digit <= L'9' && FuturesMonthIndex(static_cast<wchar_t>(std::towupper(s[n - 2]))) >= 0;
}

CString NextMonthCode(const CString& s) {
    if (!EndsInMonthCode(s)) return s;
    // The month letter may have come in lower case.
    CString code = s;
    std::wstring& text = code.str();
    text[text.size() - 2] = static_cast<wchar_t>(std::towupper(text[text.size() - 2]));
    return NextFuturesContract(code);
}

CString CKvPDAFullPage::FormatSymbol(CGadgetSymbolObj* g, const CString& input, bool roll) {
    if (!g) return CString();
    const CString in = input.IsEmpty() ? g->m_text : input;
    g->m_bPlainRetryDone = 0;
    const std::wstring& mask = g->m_mask.str();
    const std::wstring& src = in.str();
    std::size_t at = 0;
    std::wstring result;
    for (wchar_t m : mask) {
        switch (m) {
        case L'#':
            if (at < src.size()) result.push_back(src[at++]);
            break;
        case L'*':
            while (at < src.size()) result.push_back(src[at++]);
            break;
        case L'@':
            while (at < src.size() && src[at] >= L'0' && src[at] <= L'9') result.push_back(src[at++]);
            break;
        case L'^':
            if (at < src.size()) ++at;
            break;
        default:
            result.push_back(m);
            break;
        }
    }
    CString r(result.c_str());
    if (!r.IsEmpty() && g->m_bMonthRoll) {
        r.TrimRight();
        if (r.IsEmpty()) return g->m_symbol;
        if (EndsInMonthCode(r)) {
            // A code that carries its month already: a hidden follower of it,
            // or a roll, moves it on; otherwise it stays (a month is never
            // appended twice).
            const bool follows = !g->m_followKey.IsEmpty();
            if (roll || (follows && g->m_bNoBox == 1)) r = NextMonthCode(r);
        } else {
            r = CurrentFuturesContract(r);
        }
        if (!roll) g->m_rollCount = 0;
    }
    r.MakeUpper();
    g->m_symbol = r;
    return r;
}

CString CKvPDAFullPage::UnmaskSymbol(const CGadgetSymbolObj* g) const {
    if (!g) return CString();
    const std::wstring& mask = g->m_mask.str();
    const std::wstring& sym = g->m_symbol.str();
    std::size_t at = 0;
    std::wstring out;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const wchar_t m = mask[i];
        if (m == L'#') {
            if (at < sym.size()) out.push_back(sym[at++]);
        } else if (m == L'*') {
            const wchar_t stop = i + 1 < mask.size() ? mask[i + 1] : 0;
            while (at < sym.size() && sym[at] != L' ' && !(stop && sym[at] == stop)) out.push_back(sym[at++]);
            break;
        } else if (m == L'^') {
            if (at < sym.size()) ++at;
        } else if (at < sym.size()) {
            if (sym[at] != m) out.push_back(sym[at]);
            ++at;
        }
    }
    CString r(out.c_str());
    if (g->m_bMonthRoll && r.GetLength() > 2 && EndsInMonthCode(r)) r = r.Left(r.GetLength() - 2);
    return r;
}

CString CKvPDAFullPage::SymbolCode(const CString& symbol) {
    CString code = symbol.Left(10);
    code.TrimRight(L' ');
    return code;
}

// ---------------------------------------------------------------------------
// Follow walks
//
// A reply serves the followers and cells of the replying box; a follower's
// reply, answered at once when its record is held, serves its own in turn; a
// release reaches the followers of a box and theirs. A page file may make the
// follow keys a cycle, or a tree in which many boxes follow one key, so each
// walk reaches every gadget at most once: the outermost reply or release
// opens the walk, and every reply and release nested in it shares it. The
// gadgets are found by key in an index of the active list built once per
// walk, and each key's followers and cells are served (or released) once per
// walk, so a walk costs time linear in the page's gadgets. A sane chain of
// followers never reaches a gadget twice and is served as it always was.

namespace {

// A key as CompareNoCase sees it: up to the first NUL, each character folded.
std::wstring FoldKey(const CString& s) {
    std::wstring out;
    out.reserve(s.str().size());
    for (wchar_t c : s.str()) {
        if (!c) break;
        out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}

}  // namespace

struct CFollowIndex {
    // The positions in the list of the gadgets under one key, ascending.
    using Map = std::unordered_map<std::wstring, std::vector<std::size_t>>;
    const CGadgetList* list;
    std::size_t size;
    Map followersExact;   // symbol boxes by follow key as typed (a reply's followers)
    Map followersFolded;  // symbol boxes by follow key ignoring case (a release's)
    Map itemsFolded;      // cells by source key ignoring case

    explicit CFollowIndex(const CGadgetList* l) : list(l), size(l ? l->size() : 0) {
        // Cells come in runs of one source key: the run's entry is kept
        // rather than the key folded again for each.
        const CString* lastSource = nullptr;
        std::vector<std::size_t>* lastCells = nullptr;
        for (std::size_t i = 0; i < size; ++i) {
            CGadgetObj* o = (*l)[i];
            if (o->GetKind() == GADGET_SYMBOL) {
                const CString& follow = static_cast<CGadgetSymbolObj*>(o)->m_followKey;
                if (follow.IsEmpty()) continue;
                followersExact[follow.str()].push_back(i);
                followersFolded[FoldKey(follow)].push_back(i);
            } else if (o->GetKind() == GADGET_ITEM) {
                const CString& source = static_cast<CGadgetItemObj*>(o)->m_sourceKey;
                if (!lastSource || *lastSource != source) {
                    lastSource = &source;
                    lastCells = &itemsFolded[FoldKey(source)];
                }
                lastCells->push_back(i);
            }
        }
    }
    bool Fits(const CGadgetList* l) const { return l && l == list && l->size() == size; }
    static const std::vector<std::size_t>* Find(const Map& m, const std::wstring& key) {
        auto it = m.find(key);
        return it == m.end() ? nullptr : &it->second;
    }
};

struct CFollowWalk {
    std::unordered_set<const CGadgetObj*> served, released;
    // The index entries already gone through by this walk's replies and
    // releases.
    std::unordered_set<const void*> servedKeys, releasedKeys;
};

// Holds the index for its lifetime and sets the walk nested calls see: Join
// opens a walk unless one is running, Fresh always opens its own, and Index
// opens none (each reply or release under it opens its own walk).
class CFollowScope {
public:
    enum Kind { Index, Join, Fresh };
    CFollowScope(CKvPDAFullPage* page, Kind kind) : m_page(page), m_outer(page->m_walk) {
        ++page->m_followHolds;
        if (kind == Index) page->m_walk = nullptr;
        else if (kind == Fresh || !page->m_walk) page->m_walk = &m_own;
    }
    ~CFollowScope() {
        m_page->m_walk = m_outer;
        if (--m_page->m_followHolds == 0) m_page->m_followIndex.reset();
    }
    CFollowScope(const CFollowScope&) = delete;
    CFollowScope& operator=(const CFollowScope&) = delete;

private:
    CKvPDAFullPage* m_page;
    CFollowWalk* m_outer;
    CFollowWalk m_own;
};

std::shared_ptr<CFollowIndex> CKvPDAFullPage::FollowIndex() {
    // Built again should the active list have changed under the walk; a walk
    // still going through the old one keeps it alive.
    if (!m_followIndex || !m_followIndex->Fits(m_pActive)) m_followIndex = std::make_shared<CFollowIndex>(m_pActive);
    return m_followIndex;
}

void CKvPDAFullPage::ServeFollowers(CGadgetSymbolObj* g, CSecurity* record) {
    CFollowWalk& walk = *m_walk;
    walk.served.insert(g);
    const std::shared_ptr<CFollowIndex> index = FollowIndex();
    const std::vector<std::size_t>* boxes = CFollowIndex::Find(index->followersExact, g->m_key.str());
    const std::vector<std::size_t>* cells = CFollowIndex::Find(index->itemsFolded, FoldKey(g->m_key));
    if (boxes && !walk.servedKeys.insert(boxes).second) boxes = nullptr;
    if (cells && !walk.servedKeys.insert(cells).second) cells = nullptr;
    const std::size_t boxCount = boxes ? boxes->size() : 0, cellCount = cells ? cells->size() : 0;
    // Followers and cells in list order, as one walk of the list would meet
    // them.
    for (std::size_t a = 0, b = 0; a < boxCount || b < cellCount;) {
        const bool box = b >= cellCount || (a < boxCount && (*boxes)[a] < (*cells)[b]);
        const std::size_t i = box ? (*boxes)[a++] : (*cells)[b++];
        if (!m_pActive || i >= m_pActive->size()) continue;
        CGadgetObj* o = (*m_pActive)[i];
        if (box) {
            if (o == g || o->GetKind() != GADGET_SYMBOL) continue;
            auto* f = static_cast<CGadgetSymbolObj*>(o);
            if (f->m_followKey != g->m_key || !walk.served.insert(f).second) continue;
            if (!f->m_subscribedCode.IsEmpty()) ReleaseGadgetSymbol(f);
            CString t = g->m_symbol;
            t.TrimRight();
            f->m_text = t;
            FormatSymbol(f, CString(), false);
            SubscribeSymbolCode(f, static_cast<int>(i));
        } else {
            if (o->GetKind() != GADGET_ITEM) continue;
            auto* item = static_cast<CGadgetItemObj*>(o);
            if (item->m_sourceKey.CompareNoCase(g->m_key) != 0 || !walk.served.insert(item).second) continue;
            SubscribeItem(item, static_cast<int>(i), record);
        }
    }
}

void CKvPDAFullPage::ReleaseFollowers(CGadgetSymbolObj* g) {
    CFollowWalk& walk = *m_walk;
    const std::shared_ptr<CFollowIndex> index = FollowIndex();
    walk.released.insert(g);
    std::vector<CGadgetSymbolObj*> todo{g};
    while (!todo.empty()) {
        CGadgetSymbolObj* s = todo.back();
        todo.pop_back();
        const std::wstring key = FoldKey(s->m_key);
        const std::vector<std::size_t>* boxes = CFollowIndex::Find(index->followersFolded, key);
        if (boxes && walk.releasedKeys.insert(boxes).second)
            for (std::size_t i : *boxes) {
                CGadgetObj* o = m_pActive && i < m_pActive->size() ? (*m_pActive)[i] : nullptr;
                if (!o || o == s || o->GetKind() != GADGET_SYMBOL) continue;
                auto* f = static_cast<CGadgetSymbolObj*>(o);
                if (f->m_followKey.IsEmpty() || f->m_followKey.CompareNoCase(s->m_key) != 0) continue;
                if (walk.released.insert(f).second) todo.push_back(f);
            }
        const std::vector<std::size_t>* cells = CFollowIndex::Find(index->itemsFolded, key);
        if (cells && walk.releasedKeys.insert(cells).second)
            for (std::size_t i : *cells) {
                CGadgetObj* o = m_pActive && i < m_pActive->size() ? (*m_pActive)[i] : nullptr;
                if (!o || o->GetKind() != GADGET_ITEM) continue;
                auto* item = static_cast<CGadgetItemObj*>(o);
                if (item->m_sourceKey.CompareNoCase(s->m_key) != 0 || !item->m_bWatching) continue;
                UnwatchItem(item);
                item->m_text.Empty();
                item->m_bChanged = 0;
                if (GetSafeHwnd()) DrawGadget(item);
            }
        s->m_subscribedCode.Empty();
    }
}

// ---------------------------------------------------------------------------
// Subscription

void CKvPDAFullPage::SubscribeSymbolCode(CGadgetSymbolObj* g, int row) {
    CSecurityStore* store = PageHost::Get()->GetSecurityStore();
    const CString code = SymbolCode(g->m_symbol);
    if (!store || code.IsEmpty()) return;
    if (g->m_key.Find(L"NOTARBSYM") >= 0 && !store->Contains(code)) store->Ensure(code);
    g->m_subscribedCode = code;
    // The store may answer at once (a record it holds), calling back into
    // OnSymbolReply before Subscribe returns.
    store->Subscribe(code, new CFieldWatcher(m_pListener.get(), static_cast<unsigned>(row), 0));
}

void CKvPDAFullPage::RequestGadgetSymbol(CGadgetSymbolObj* g) {
    if (!IsOnline() || !g || g->GetKind() != GADGET_SYMBOL) return;
    RequestGadgetSymbolAt(g, IndexInActive(g));
}

void CKvPDAFullPage::RequestGadgetSymbolAt(CGadgetSymbolObj* g, int row) {
    if (row < 0) return;
    if (!(g->m_bRequestWhenEmpty || !g->m_text.IsEmpty() || g->m_followKey.IsEmpty())) return;
    FormatSymbol(g, CString(), false);
    // A gadget already subscribed to this code (a follower its root's
    // reply has just served) keeps it; one subscribed to another lets go of
    // that first.
    if (!g->m_subscribedCode.IsEmpty()) {
        if (g->m_subscribedCode == SymbolCode(g->m_symbol)) return;
        ReleaseGadgetSymbol(g);
    }
    SubscribeSymbolCode(g, row);
}

void CKvPDAFullPage::SubscribeItem(CGadgetItemObj* item, int row, const CSecurity* record) {
    CRealTimeStore* rt = PageHost::Get()->GetRealTimeStore();
    if (!rt) return;
    if (item->m_bWatching) UnwatchItem(item);
    const CString& fc = item->m_fieldCode;
    if (fc.IsEmpty()) return;
    long n = 0;
    if (!CodeNumber(fc, n)) return;
    // Made where it is kept: no copy of it per cell.
    CString& key = item->m_watchKey;
    int field = 0;
    if (fc[0] == L'+') {
        const long id = record->GetRecordBase() + n;
        rt->AddRecordItems(id, 1);
        key.Format(L"#%09ld", id);
        field = kRecordItemField;
    } else if (fc[0] == L'L') {
        if (!IsCellField(n)) return;
        key = record->GetCode();
        field = static_cast<int>(n);
        if (field == kLastPriceField && !record->OffersCode('3')) field = kBidPriceField;
        if (field < 256)
            rt->RequestField(key, field);
        else
            rt->RequestFileField(key, field);
    } else {
        return;  // other codes subscribe nothing here
    }
    item->m_bWatching = 1;
    item->m_watchField = field;
    item->m_watchRow = row;
    if (rt->Watch(key, field, new CFieldWatcher(m_pListener.get(), static_cast<unsigned>(row), 0)) < 0)
        item->m_bWatching = 0;
}

void CKvPDAFullPage::UnwatchItem(CGadgetItemObj* item) {
    if (!item->m_bWatching) return;
    item->m_bWatching = 0;
    if (CRealTimeStore* rt = PageHost::Get() ? PageHost::Get()->GetRealTimeStore() : nullptr)
        rt->Unwatch(item->m_watchKey, item->m_watchField, m_pListener.get(),
                    static_cast<unsigned>(item->m_watchRow), 0);
}

void CKvPDAFullPage::UnwatchAll() {
    for (CGadgetList* list : AllLists())
        for (CGadgetObj* g : *list) {
            if (g->GetKind() == GADGET_ITEM) UnwatchItem(static_cast<CGadgetItemObj*>(g));
            else if (g->GetKind() == GADGET_SYMBOL) static_cast<CGadgetSymbolObj*>(g)->m_subscribedCode.Empty();
        }
}

int CKvPDAFullPage::OnSymbolReply(int row, int) {
    CGadgetObj* at = ActiveAt(row);
    if (!at || at->GetKind() != GADGET_SYMBOL || !PageHost::Get()) return 0;
    auto* g = static_cast<CGadgetSymbolObj*>(at);
    CSecurityStore* store = PageHost::Get()->GetSecurityStore();
    const CString code = SymbolCode(g->m_symbol);
    // A reply for what the gadget no longer asks for is stale.
    if (!store || code.IsEmpty() || code != g->m_subscribedCode) return 0;
    CSecurity* record = store->Find(code);
    if (!record || record->GetCode() != code) return 0;
    // Replies answered at once nest; a depth beyond any sane chain of
    // followers and rolls stops here.
    if (m_replyDepth > 64) return 0;
    struct Depth {
        int& d;
        explicit Depth(int& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(m_replyDepth);
    // The outermost reply opens the walk that the replies nested in it share.
    CFollowScope walk(this, CFollowScope::Join);

    if (record->IsAvailable()) {
        if (IsOnline() && g->m_bCheck && !record->GetExtraText().IsEmpty() &&
            record->GetExtraText().CompareNoCase(m_pageName) != 0) {
            if (UpdateExtraFields(record->GetExtraText(), code)) return 1;
        }
        ServeFollowers(g, record);
        return 1;
    }

    CString text;
    switch (record->GetReason()) {
    case 1:
        text.Format(L"Symbol (%s) is not available to you.", code.GetString());
        Status(text);
        return 0;
    case 2:
        if (g->m_bMonthRoll) {
            ++g->m_rollCount;
            if (g->m_rollCount < g->m_maxRolls) {
                g->m_text = code;
                FormatSymbol(g, code, true);
                if (!SymbolCode(g->m_symbol).IsEmpty()) {
                    SubscribeSymbolCode(g, row);
                    return 1;
                }
            }
        } else if (g->m_bCheck && !g->m_bPlainRetryDone) {
            CString plain = UnmaskSymbol(g);
            while (plain.GetLength() < 10) plain += L' ';
            if (plain != g->m_symbol) {
                ReleaseGadgetSymbol(g);
                g->m_symbol = plain;
                g->m_bPlainRetryDone = 1;
                if (!SymbolCode(plain).IsEmpty()) {
                    SubscribeSymbolCode(g, row);
                    return 1;
                }
            }
        }
        text.Format(L"Symbol (%s) is not found.", code.GetString());
        Status(text);
        return 0;
    default:
        return 0;
    }
}

void CKvPDAFullPage::ReleaseGadgetSymbol(CGadgetSymbolObj* g) {
    if (!IsOnline() || !g || g->GetKind() != GADGET_SYMBOL) return;
    CFollowScope walk(this, CFollowScope::Join);
    ReleaseFollowers(g);
}

void CKvPDAFullPage::ApplyEditedSymbol(CGadgetSymbolObj* g) {
    if (!g) return;
    CFollowScope index(this, CFollowScope::Index);
    ReleaseGadgetSymbol(g);
    for (CGadgetObj* o : *m_pActive)
        if (o->GetKind() == GADGET_SYMBOL && static_cast<CGadgetSymbolObj*>(o)->m_followKey.IsEmpty())
            FormatSymbol(static_cast<CGadgetSymbolObj*>(o), CString(), false);
    RequestGadgetSymbol(g);
}

void CKvPDAFullPage::StartData() {
    if (!IsOnline() || !m_pActive) return;
    // Gadgets are not added or removed while subscribing; copy the pointers
    // all the same so a nested reply cannot disturb the walk.
    CFollowScope index(this, CFollowScope::Index);
    const CGadgetList list = *m_pActive;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->GetKind() != GADGET_SYMBOL || !IsOnline()) continue;
        auto* g = static_cast<CGadgetSymbolObj*>(list[i]);
        const bool inPlace = i < m_pActive->size() && (*m_pActive)[i] == g;
        RequestGadgetSymbolAt(g, inPlace ? static_cast<int>(i) : IndexInActive(g));
    }
}

void CKvPDAFullPage::StopData() {
    if (!IsOnline()) return;
    PageHost* host = PageHost::Get();
    if (CSecurityStore* s = host->GetSecurityStore()) s->CancelListener(m_pListener.get());
    if (m_pActive) {
        // One walk releases every root, so followers shared by roots of one
        // key are released once.
        CFollowScope walk(this, CFollowScope::Fresh);
        for (CGadgetObj* g : *m_pActive)
            if (g->GetKind() == GADGET_SYMBOL && static_cast<CGadgetSymbolObj*>(g)->m_followKey.IsEmpty())
                ReleaseGadgetSymbol(static_cast<CGadgetSymbolObj*>(g));
    }
    // Cells of followers whose root is gone, and of the other list.
    UnwatchAll();
    if (CRealTimeStore* rt = host->GetRealTimeStore()) rt->Purge(300);
}

int CKvPDAFullPage::UpdateExtraFields(const CString&, const CString&) {
    StopData();
    return 1;
}

// ---------------------------------------------------------------------------
// Values and drawing

int CKvPDAFullPage::OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) {
    return OnFieldValue(row, column, symbol, field, change, value);
}

int CKvPDAFullPage::OnFieldValue(int row, int, const CString&, WORD, int change, const CString& value) {
    CGadgetObj* g = ActiveAt(row);
    if (!g) return 0;
    // A cell that shows what it showed is not drawn again: a load tells
    // every watcher, most with the values they hold.
    bool redraw = true;
    if (g->GetKind() == GADGET_ITEM) {
        auto* item = static_cast<CGadgetItemObj*>(g);
        redraw = item->UpdateText(value);
        if (change != 0 && change != 1) {
            if (!item->m_bChanged) redraw = true;
            item->m_bChanged = 1;
        }
    } else {
        g->SetText(value);
    }
    if (redraw && GetSafeHwnd()) DrawGadget(g);
    return 1;
}

void CKvPDAFullPage::OnSecondTick() {
    if (!m_pActive) return;
    for (CGadgetObj* g : *m_pActive) {
        if (g->GetKind() != GADGET_ITEM) continue;
        auto* item = static_cast<CGadgetItemObj*>(g);
        if (!item->m_bChanged) continue;
        item->m_bChanged = 0;
        if (GetSafeHwnd()) DrawGadget(item);
    }
}

void CKvPDAFullPage::DrawGadget(CGadgetObj* g) {
    if (!g || !GetSafeHwnd() || !IsWindowVisible()) return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    g->Draw(&dc);
}

void CKvPDAFullPage::OnDraw(CDC* dc) {
    // The DC carries the scroll offset: the page draws in page coordinates.
    const CSize extent = DrawExtent();
    dc->FillSolidRect(0, 0, extent.cx, extent.cy, m_crBack);
    if (!m_pActive) return;
    // Captions and cells draw nothing outside their rectangles: those that
    // miss the part being painted are passed over. Symbol gadgets always
    // run, as they place their boxes.
    CRect clip;
    const bool clipped = dc->GetClipBox(&clip) != 0;
    for (CGadgetObj* g : *m_pActive) {
        if (clipped && g->GetKind() != GADGET_SYMBOL) {
            CRect r = DrawRect(g->m_rect);
            r.NormalizeRect();
            // A pixel to spare on each side: a frame is drawn on its edge.
            if (r.left > clip.right || r.right < clip.left || r.top > clip.bottom || r.bottom < clip.top) continue;
        }
        g->Draw(dc);
    }
}

void CKvPDAFullPage::ShowSymbolEdits(CGadgetList* list, bool show) {
    if (!list) return;
    for (CGadgetObj* g : *list) {
        if (g->GetKind() != GADGET_SYMBOL) continue;
        auto* s = static_cast<CGadgetSymbolObj*>(g);
        if (s->m_bNoBox || !s->m_edit.GetSafeHwnd()) continue;
        s->m_edit.ShowWindow(show ? SW_SHOWNORMAL : SW_HIDE);
    }
}

namespace {

// The symbol and box text of each symbol gadget of a list, by key.
using SymbolsByKey = std::map<std::wstring, std::pair<CString, CString>>;

SymbolsByKey KeepSymbols(const CGadgetList* list) {
    SymbolsByKey byKey;
    if (list)
        for (CGadgetObj* g : *list)
            if (g->GetKind() == GADGET_SYMBOL) {
                auto* s = static_cast<CGadgetSymbolObj*>(g);
                byKey[s->m_key.str()] = {s->m_symbol, s->m_text};
            }
    return byKey;
}

// Gives each symbol gadget of the list what was kept under its key.
void RestoreSymbols(CGadgetList* list, const SymbolsByKey& byKey) {
    if (!list) return;
    for (CGadgetObj* g : *list) {
        if (g->GetKind() != GADGET_SYMBOL) continue;
        auto* s = static_cast<CGadgetSymbolObj*>(g);
        auto it = byKey.find(s->m_key.str());
        if (it == byKey.end()) continue;
        s->m_symbol = it->second.first;
        s->SetTextAndBox(it->second.second);
    }
}

}  // namespace

void CKvPDAFullPage::CopyGadgetSymbols(CGadgetList* from, CGadgetList* to) {
    if (!from || !to || from == to) return;
    RestoreSymbols(to, KeepSymbols(from));
}

LRESULT CKvPDAFullPage::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GADGETEDIT) {
        auto* g = reinterpret_cast<CGadgetSymbolObj*>(lp);
        // Only a gadget of this page's active list is taken.
        if (g && IndexInActive(g) >= 0) ApplyEditedSymbol(g);
        return 0;
    }
    return CKvPDAPage::WindowProc(msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Language, symbol and double tap

void CKvPDAFullPage::UpdateCommandBar() {
    const bool online = IsOnline();
    if (m_bVisible && online) StopData();
    ShowSymbolEdits(m_pActive, false);
    CGadgetList* old = m_pActive;
    ChooseActiveByLanguage();
    CopyGadgetSymbols(old, m_pActive);
    ShowSymbolEdits(m_pActive, true);
    ApplyScrollSizes();
    if (m_bVisible) {
        if (online) StartData();
        if (GetSafeHwnd()) Invalidate();
    }
}

void CKvPDAFullPage::SetSymbol(CString symbol) {
    CGadgetSymbolObj* g = FirstSymbolGadget();
    if (!g) return;
    // What the gadget was subscribed to goes before its symbol changes.
    if (!g->m_subscribedCode.IsEmpty()) ReleaseGadgetSymbol(g);
    symbol.Trim();
    symbol.MakeUpper();
    g->m_symbol = symbol;
    g->SetTextAndBox(UnmaskSymbol(g));
}

void CKvPDAFullPage::OpenChartsOfSymbols(bool formatted) {
    if (!m_pActive) return;
    std::vector<CString> codes;
    for (CGadgetObj* o : *m_pActive) {
        if (o->GetKind() != GADGET_SYMBOL) continue;
        auto* g = static_cast<CGadgetSymbolObj*>(o);
        if (formatted) {
            // Formatting changes only the symbol text; what is subscribed is
            // remembered apart, so the release still finds it.
            FormatSymbol(g, CString(), false);
            codes.push_back(g->m_symbol.Left(10));
        } else {
            codes.push_back(g->m_text.Left(10));
        }
    }
    PageHost* host = PageHost::Get();
    if (!host) return;
    // Opening the chart hides this page; nothing of it is used afterwards.
    for (const CString& c : codes) host->OpenPage(PAGE_CHART, CString(), c);
}

void CKvPDAFullPage::OnLButtonDblClk(UINT, CPoint) { OpenChartsOfSymbols(true); }

void RebuildKeepingSymbols(CKvPDAFullPage* page, const std::function<void()>& build) {
    const bool online = CKvPDAFullPage::IsOnline();
    const bool shown = page->IsPageVisible() != 0;
    if (shown && online) page->StopData();
    const SymbolsByKey kept = KeepSymbols(page->GetActiveList());
    CKvPDAFullPage::DeleteGadgets(page->EnglishList(), page->ChineseList());
    build();
    page->ApplyScrollSizes();
    RestoreSymbols(page->GetActiveList(), kept);
    if (shown && online) page->StartData();
    if (page->GetSafeHwnd()) page->Invalidate();
}
