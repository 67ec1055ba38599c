// The full page's files: the page file it is built from (LoadSettings) and
// the symbol file that keeps the symbols of its boxes between runs.
#include "fullpage/KvPDAFullPage.h"
#include "fullpage/PageFile.h"
#include "pages/ChainCommon.h"

#include "platform/Files.h"
#include "platform/TextFile.h"

namespace {

constexpr int kMaxSymbolChars = 100;
constexpr std::size_t kMaxPageFileBytes = 4u << 20;

}  // namespace

CString CKvPDAFullPage::SymbolFilePath() const {
    const CString& name = m_pageName;
    if (name.GetLength() < 5 || !IsSafeFileName(name)) return CString();
    return MakeDataPath(name.Left(name.GetLength() - 4) + L".rec");
}

bool CKvPDAFullPage::FitsOneLine(const CString& s) { return s.Find(L'\r') < 0 && s.Find(L'\n') < 0; }

CString CKvPDAFullPage::SymbolSectionText() const {
    return SymbolSectionText([](const CGadgetSymbolObj& s) { return s.m_symbol; });
}

CString CKvPDAFullPage::SymbolSectionTextOf(const CString& path) const {
    return SymbolSectionText([&path](const CGadgetSymbolObj& s) {
        CString symbol;
        return ReadBoxSymbol(path, s.m_key, symbol) ? symbol : s.m_symbol;
    });
}

bool CKvPDAFullPage::ReadBoxSymbol(const CString& path, const CString& key, CString& symbol) {
    if (!ReadIniValue(path, L"Symbols", key.str(), symbol, kMaxSymbolChars)) return false;
    symbol.Trim();
    return true;
}

CString CKvPDAFullPage::SymbolSectionText(const std::function<CString(const CGadgetSymbolObj&)>& symbolOf) const {
    CString text = L"[Symbols]\r\n";
    if (!m_pActive) return text;
    for (CGadgetObj* g : *m_pActive) {
        if (!g->IsKindOf(RUNTIME_CLASS(CGadgetSymbolObj))) continue;
        auto* s = static_cast<CGadgetSymbolObj*>(g);
        // Only a line that would break the file is left out: a key holding
        // "=" or opening with "[", or a line break in the key or the symbol.
        const CString& key = s->m_key;
        const CString symbol = symbolOf(*s);
        if (key.Find(L'=') >= 0 || (!key.IsEmpty() && key[0] == L'[') || !FitsOneLine(key) || !FitsOneLine(symbol))
            continue;
        text += key + L"=" + symbol + L"\r\n";
    }
    return text;
}

void CKvPDAFullPage::SaveSymbols() {
    if (m_pageName.IsEmpty() || !m_pActive) return;
    const CString path = SymbolFilePath();
    if (path.IsEmpty()) return;
    const CString text = SymbolSectionText();
    if (!m_symbolFile.MayRewrite(path, text)) return;
    // Written whole through a temporary, so a failed write leaves the old
    // file as it was.
    m_symbolFile.Write(path, text);
}

void CKvPDAFullPage::LoadSymbols() {
    if (!m_pActive) return;
    const CString path = SymbolFilePath();
    if (path.IsEmpty()) return;
    // A file that cannot be read whole is not read at all.
    if (m_symbolFile.Check(path) && FileExists(path)) ReadSymbolFile(path);
    m_symbolFile.Loaded(SymbolSectionText());
    m_symbolFile.WatchChanges([this] { return m_pActive && m_symbolFile.DiffersFromLoaded(SymbolSectionText()); });
}

void CKvPDAFullPage::ReadSymbolFile(const CString& path) {
    for (CGadgetObj* g : *m_pActive) {
        if (!g->IsKindOf(RUNTIME_CLASS(CGadgetSymbolObj))) continue;
        auto* s = static_cast<CGadgetSymbolObj*>(g);
        CString value;
        if (!ReadBoxSymbol(path, s->m_key, value)) continue;
        s->m_symbol = value;
        s->SetTextAndBox(UnmaskSymbol(s));
    }
}

int CKvPDAFullPage::LoadSettings(CString name) {
    if (name.IsEmpty() || !IsSafeFileName(name)) return 0;
    std::string bytes;
    if (!ReadFileBytes(MakeDataPath(name), bytes, kMaxPageFileBytes)) return 0;
    CPageFileData data;
    CString error;
    switch (ReadPageFile(bytes, data, error)) {
    case PageFileResult::OldVersion:
        return 0;
    case PageFileResult::Damaged: {
        CString text;
        text.Format(L"Page file %s is damaged (%s).", name.GetString(), error.GetString());
        Status(text);
        return 0;
    }
    case PageFileResult::Ok:
        break;
    }
    // Whatever the page had goes first (a page is loaded once, but be sure).
    DeleteGadgets(m_english, m_chinese);
    m_fileVersion = data.version;
    for (int i = 0; i < 6; ++i) m_pageTexts[i] = data.texts[i];
    m_crBackChinese = data.backChinese;
    m_crBackEnglish = data.backEnglish;
    // The page keeps the file name it was opened by: the page cache, the
    // cache menu and the symbol file find it again by that name. The title
    // inside the file is kept for show.
    m_fileTitle = data.title;
    m_pageName = name;
    m_fileValues[0] = data.value10;
    m_fileValues[1] = data.value11;
    // A page file gives its extents, rectangles and font sizes in device
    // pixels: they are used as stored, whatever the screen's density.
    m_extentChinese = CSize(data.extentChinese.cx, data.extentChinese.cy);
    m_extentEnglish = CSize(data.extentEnglish.cx, data.extentEnglish.cy);
    m_fileValues[2] = data.value14;
    m_fileValues[3] = data.value15;
    m_flagsChinese = data.flagsChinese;
    m_flagsEnglish = data.flagsEnglish;
    m_fileValues[4] = data.value18;
    m_fileValues[5] = data.word19;
    m_fileValues[6] = data.word20;
    // The page owns the gadgets from here on; one that stands in both lists
    // (or twice in one) is one object, deleted once with the page.
    m_english = data.english;
    m_chinese = data.chinese;
    for (auto& g : data.gadgets) (void)g.release();
    for (CGadgetList* list : {&m_english, &m_chinese})
        for (CGadgetObj* g : *list) {
            g->SetOwner(this);
            if (g->IsKindOf(RUNTIME_CLASS(CGadgetSymbolObj))) {
                auto* s = static_cast<CGadgetSymbolObj*>(g);
                s->SetText(UnmaskSymbol(s));
                s->CreateEdit();
            }
        }
    ChooseActiveByLanguage();
    // The boxes of the other language's list stay hidden.
    ShowSymbolEdits(m_pActive == &m_english ? &m_chinese : &m_english, false);
    ApplyScrollSizes();
    LoadSymbols();
    return 1;
}
