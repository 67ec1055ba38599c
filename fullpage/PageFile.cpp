#include "fullpage/PageFile.h"

#include "platform/BinaryArchive.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"

#include <map>
#include <set>

const wchar_t* const kPageFileMarker = L"!@#$%*Fullpage";

namespace {

std::unique_ptr<CGadgetObj> NewGadget(std::string_view className) {
    if (className == "CGadgetObj") return std::make_unique<CGadgetObj>();
    if (className == "CGadgetStaticObj") return std::make_unique<CGadgetStaticObj>();
    if (className == "CGadgetSymbolObj") return std::make_unique<CGadgetSymbolObj>();
    if (className == "CGadgetItemObj") return std::make_unique<CGadgetItemObj>();
    return nullptr;
}

bool ReadHeaderLine(CArchiveReader& ar, CString& out) {
    std::string line;
    if (!ar.ReadLine8(line, nullptr, 1024)) return false;
    // The page menus read these lines as Big5 whatever the language.
    out = ServerTextToCString(line.data(), line.size());
    return true;
}

bool ReadExtent(CArchiveReader& ar, SIZE& s) {
    LONG w = 0, h = 0;
    if (!ar.ReadLong(w) || !ar.ReadLong(h)) return false;
    if (w < 0 || h < 0 || w > kMaxPageExtent || h > kMaxPageExtent) return false;
    s = SIZE{w, h};
    return true;
}

}  // namespace

bool HasFollowCycle(const std::vector<std::unique_ptr<CGadgetObj>>& list) {
    // Each symbol gadget follows at most the first gadget of its follow key;
    // walking from every gadget must end within as many steps as there are
    // gadgets. Keys compare ignoring case, as the release walk does.
    std::map<std::wstring, const CGadgetSymbolObj*> byKey;
    std::vector<const CGadgetSymbolObj*> symbols;
    for (const auto& g : list) {
        if (g->GetKind() != GADGET_SYMBOL) continue;
        auto* s = static_cast<const CGadgetSymbolObj*>(g.get());
        symbols.push_back(s);
        CString k = s->m_key;
        k.MakeUpper();
        byKey.emplace(k.str(), s);
    }
    for (const CGadgetSymbolObj* start : symbols) {
        const CGadgetSymbolObj* at = start;
        for (std::size_t steps = 0; at && !at->m_followKey.IsEmpty(); ++steps) {
            if (steps > symbols.size()) return true;
            CString k = at->m_followKey;
            k.MakeUpper();
            auto it = byKey.find(k.str());
            at = it == byKey.end() ? nullptr : it->second;
            if (at == start) return true;
        }
    }
    return false;
}

PageFileResult ReadPageFile(std::string_view bytes, CPageFileData& out, CString& error) {
    CArchiveReader ar(bytes);
    auto damaged = [&](const wchar_t* what) {
        error = what;
        out.english.clear();
        out.chinese.clear();
        return PageFileResult::Damaged;
    };
    if (!ar.ReadWord(out.word1) || !ar.ReadDWord(out.version)) return damaged(L"too short");
    if (out.version < kMinPageFileVersion) return PageFileResult::OldVersion;
    if (!ReadHeaderLine(ar, out.marker)) return damaged(L"no header");
    for (CString& t : out.texts)
        if (!ReadHeaderLine(ar, t)) return damaged(L"header ends early");
    DWORD cn = 0, en = 0;
    if (!ar.ReadWord(out.word5) || !ar.ReadWord(out.word6) || !ar.ReadDWord(cn) || !ar.ReadDWord(en))
        return damaged(L"header ends early");
    out.backChinese = cn;
    out.backEnglish = en;
    if (!ar.ReadString(out.title, kMaxGadgetText)) return damaged(L"bad title");
    if (!ar.ReadLong(out.value10) || !ar.ReadLong(out.value11)) return damaged(L"header ends early");
    if (!ReadExtent(ar, out.extentChinese) || !ReadExtent(ar, out.extentEnglish)) return damaged(L"bad extent");
    if (!ar.ReadLong(out.value14) || !ar.ReadLong(out.value15) || !ar.ReadLong(out.flagsChinese) ||
        !ar.ReadLong(out.flagsEnglish) || !ar.ReadLong(out.value18) || !ar.ReadWord(out.word19) ||
        !ar.ReadWord(out.word20))
        return damaged(L"header ends early");

    // Every gadget read goes to the pool; the lists then take each at most
    // once, so no gadget can be owned twice.
    std::vector<std::unique_ptr<CGadgetObj>> pool;
    bool tooMany = false;
    auto reader = [&](std::string_view className, WORD schema, CArchiveReader& a, std::size_t& id) {
        if (schema != 0) return false;
        if (pool.size() >= 2 * kMaxPageGadgets) {
            tooMany = true;
            return false;
        }
        std::unique_ptr<CGadgetObj> g = NewGadget(className);
        if (!g || !g->Load(a)) return false;
        pool.push_back(std::move(g));
        id = pool.size();  // from 1; 0 is never a finished gadget
        return true;
    };
    std::vector<std::size_t> idsEnglish, idsChinese;
    if (!ar.ReadObjectList(reader, idsEnglish) || !ar.ReadObjectList(reader, idsChinese)) {
        if (tooMany) return damaged(L"too many gadgets");
        return damaged(L"bad gadget list");
    }
    if (idsEnglish.size() > kMaxPageGadgets || idsChinese.size() > kMaxPageGadgets)
        return damaged(L"too many gadgets");
    std::set<std::size_t> used;
    auto take = [&](const std::vector<std::size_t>& ids, std::vector<std::unique_ptr<CGadgetObj>>& list) {
        for (std::size_t id : ids) {
            if (id == 0 || id > pool.size() || !used.insert(id).second) return false;
            list.push_back(std::move(pool[id - 1]));
        }
        return true;
    };
    out.english.clear();
    out.chinese.clear();
    if (!take(idsEnglish, out.english) || !take(idsChinese, out.chinese)) return damaged(L"gadget used twice");
    if (HasFollowCycle(out.english) || HasFollowCycle(out.chinese)) return damaged(L"symbols follow each other");
    return PageFileResult::Ok;
}

std::string WritePageFile(const CPageFileData& d) {
    CArchiveWriter ar;
    ar.WriteWord(d.word1);
    ar.WriteDWord(d.version);
    auto line = [&](const CString& t) {
        std::string b = WideToMultiByte(CP_BIG5, t.GetString(), t.GetLength());
        ar.WriteLine8(b);
    };
    line(d.marker);
    for (const CString& t : d.texts) line(t);
    ar.WriteWord(d.word5);
    ar.WriteWord(d.word6);
    ar.WriteDWord(d.backChinese);
    ar.WriteDWord(d.backEnglish);
    ar.WriteString(d.title);
    ar.WriteLong(d.value10);
    ar.WriteLong(d.value11);
    ar.WriteLong(d.extentChinese.cx);
    ar.WriteLong(d.extentChinese.cy);
    ar.WriteLong(d.extentEnglish.cx);
    ar.WriteLong(d.extentEnglish.cy);
    ar.WriteLong(d.value14);
    ar.WriteLong(d.value15);
    ar.WriteLong(d.flagsChinese);
    ar.WriteLong(d.flagsEnglish);
    ar.WriteLong(d.value18);
    ar.WriteWord(d.word19);
    ar.WriteWord(d.word20);
    for (const auto* list : {&d.english, &d.chinese}) {
        ar.WriteCount(static_cast<DWORD>(list->size()));
        for (const auto& g : *list)
            ar.WriteObject(g->RecordClassName(), 0, [&g](CArchiveWriter& w) { g->Store(w); });
    }
    return ar.Take();
}
