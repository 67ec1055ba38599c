/*
 * Reads and writes a full page's design file over a byte buffer. ReadPageFile takes the header
 * field by field, then two archive object lists whose gadgets are built by class name.
 * WritePageFile emits the same fields in the same order, so a change to the field order in one
 * must be made in the other. On reading, the data's gadgets vector owns each gadget once, and the
 * English and Chinese lists hold raw pointers into it, found from 1-based ids.
 */
#include "fullpage/PageFile.h"

#include "platform/BinaryArchive.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"

#include <map>

const wchar_t* const kPageFileMarker = L"!@#$%*Fullpage";

namespace {

// Maps an archive record's class name to a fresh gadget; an unknown name gives null, which the
// list reader turns into a damaged file.
std::unique_ptr<CGadgetObj> NewGadget(std::string_view className) {
    if (className == "CGadgetObj") return std::make_unique<CGadgetObj>();
    if (className == "CGadgetStaticObj") return std::make_unique<CGadgetStaticObj>();
    if (className == "CGadgetSymbolObj") return std::make_unique<CGadgetSymbolObj>();
    if (className == "CGadgetItemObj") return std::make_unique<CGadgetItemObj>();
    return nullptr;
}

// Header lines are read into a buffer of this many bytes; the rest of a
// longer line is passed over.
constexpr std::size_t kHeaderLineBytes = 4096;

// False only when the archive cannot give another line; out is then left as it was.
bool ReadHeaderLine(CArchiveReader& ar, CString& out) {
    std::string line;
    if (!ar.ReadLine8(line, nullptr, kHeaderLineBytes)) return false;
    // The page menus read these lines as Big5 whatever the language.
    out = ServerTextToCString(line.data(), line.size());
    return true;
}

// Reads width, then height; s is left untouched when either read fails.
bool ReadExtent(CArchiveReader& ar, SIZE& s) {
    LONG w = 0, h = 0;
    if (!ar.ReadLong(w) || !ar.ReadLong(h)) return false;
    s = SIZE{w, h};
    return true;
}

}  // namespace

PageFileResult ReadPageFile(std::string_view bytes, CPageFileData& out, CString& error) {
    CArchiveReader ar(bytes);
    // Every failure after the version check empties all three containers, so a caller never keeps
    // list pointers to gadgets the data no longer holds.
    auto damaged = [&](const wchar_t* what) {
        error = what;
        out.english.clear();
        out.chinese.clear();
        out.gadgets.clear();
        return PageFileResult::Damaged;
    };
    out.english.clear();
    out.chinese.clear();
    out.gadgets.clear();
    if (!ar.ReadWord(out.word1) || !ar.ReadDWord(out.version)) return damaged(L"too short");
    // An old file is not damaged: error is left unset, and out keeps word1 and version with its
    // lists already emptied above.
    if (out.version < kMinPageFileVersion) return PageFileResult::OldVersion;
    if (!ReadHeaderLine(ar, out.marker)) return damaged(L"no header");
    for (CString& t : out.texts)
        if (!ReadHeaderLine(ar, t)) return damaged(L"header ends early");
    DWORD cn = 0, en = 0;
    if (!ar.ReadWord(out.word5) || !ar.ReadWord(out.word6) || !ar.ReadDWord(cn) || !ar.ReadDWord(en))
        return damaged(L"header ends early");
    // The colours are stored Chinese first, the same order WritePageFile uses.
    out.backChinese = cn;
    out.backEnglish = en;
    if (!ar.ReadString(out.title)) return damaged(L"bad title");
    if (!ar.ReadLong(out.value10) || !ar.ReadLong(out.value11)) return damaged(L"header ends early");
    if (!ReadExtent(ar, out.extentChinese) || !ReadExtent(ar, out.extentEnglish)) return damaged(L"header ends early");
    if (!ar.ReadLong(out.value14) || !ar.ReadLong(out.value15) || !ar.ReadLong(out.flagsChinese) ||
        !ar.ReadLong(out.flagsEnglish) || !ar.ReadLong(out.value18) || !ar.ReadWord(out.word19) ||
        !ar.ReadWord(out.word20))
        return damaged(L"header ends early");

    // Every gadget read goes to the data's own list once; the two lists
    // refer to it, a back-reference naming a gadget read before.
    auto reader = [&](std::string_view className, WORD schema, CArchiveReader& a, std::size_t& id) {
        // Any schema but 0 fails the whole list; the writer records every gadget with schema 0.
        if (schema != 0) return false;
        std::unique_ptr<CGadgetObj> g = NewGadget(className);
        if (!g || !g->Load(a)) return false;
        out.gadgets.push_back(std::move(g));
        id = out.gadgets.size();  // from 1; 0 is never a finished gadget
        return true;
    };
    std::vector<std::size_t> idsEnglish, idsChinese;
    if (!ar.ReadObjectList(reader, idsEnglish) || !ar.ReadObjectList(reader, idsChinese))
        return damaged(L"bad gadget list");
    auto take = [&](const std::vector<std::size_t>& ids, std::vector<CGadgetObj*>& list) {
        for (std::size_t id : ids) {
            // An id of 0 or past the gadgets read rejects the file. For example, with three
            // gadgets read, id 3 gives gadgets[2] and id 4 fails.
            if (id == 0 || id > out.gadgets.size()) return false;
            list.push_back(out.gadgets[id - 1].get());
        }
        return true;
    };
    if (!take(idsEnglish, out.english) || !take(idsChinese, out.chinese)) return damaged(L"bad gadget list");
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
    // Record numbers are shared across both lists, so a gadget in both the English and the Chinese
    // list is stored once and referenced the second time.
    std::map<const CGadgetObj*, DWORD> written;
    for (const auto* list : {&d.english, &d.chinese}) {
        // The count is the list's length, references included, not the number of new records.
        ar.WriteCount(static_cast<DWORD>(list->size()));
        for (const CGadgetObj* g : *list) {
            if (auto it = written.find(g); it != written.end()) {
                ar.WriteObjectReference(it->second);
                continue;
            }
            written[g] = ar.WriteObject(g->RecordClassName(), 0, [g](CArchiveWriter& w) { g->Store(w); });
        }
    }
    return ar.Take();
}
