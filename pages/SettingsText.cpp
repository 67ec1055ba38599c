/*
 * Reads, checks and writes the pages' settings files and guards them, so a file the page did not
 * write itself is copied aside before the page replaces it. CSettingsText holds a decoded file and
 * marks in m_lost anything lost in decoding or reading. A CSettingsFileGuard follows one path:
 * Took records each read in m_seen, Loaded compares the file with the page's rewrite, Changed and
 * the once-a-second Poll copy a foreign file once the page has changes, and MayRewrite then Write
 * replace it, checking it again at that moment.
 */
#include "pages/SettingsText.h"

#include "platform/ui/Geometry.h"
#include "pages/PageHost.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

int HostLanguage() {
    PageHost* h = PageHost::Get();
    return h ? h->GetLanguage() : 1;
}

CString ByLanguage(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified) {
    int l = HostLanguage();
    return l == 1 ? CString(english) : l == 2 ? CString(simplified) : CString(traditional);
}

bool IsSettingsText(const std::string& bytes, CString& text) {
    // Only a file opening with the UTF-16 little-endian byte order mark may hold zero bytes; any
    // other with one is not text.
    bool utf16 = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    if (!utf16 && bytes.find('\0') != std::string::npos) return false;
    text = DecodeTextBytes(bytes);
    bool ok = true;
    ForEachTextLine(std::wstring_view(text.str()), [&](std::wstring_view line, bool) -> bool {
        for (wchar_t c : line)
            if ((c < 0x20 && c != L'\t') || c == 0x7F) return ok = false;
        std::size_t first = line.find_first_not_of(L" \t");
        if (first == std::wstring_view::npos) return true;
        wchar_t c = line[first];
        ok = c == L'[' || c == L';' || c == L'#' || line.find(L'=') != std::wstring_view::npos;
        return ok;
    });
    return ok;
}

bool DecodedWhole(const std::string& bytes, const CString& text) {
    const bool utf16 = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    if (utf16 && bytes.size() % 2 != 0) return false;  // half a character at the end
    if (text.str().find(L'\xFFFD') == std::wstring::npos) return true;
    // A U+FFFD the file spells in UTF-8 is its own; any other stands for
    // bytes the decoder could not read.
    std::string_view b(bytes);
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
    // A UTF-16 file holding U+FFFD is never whole; a UTF-8 one only when re-encoding the text
    // gives its bytes exactly, byte order mark aside.
    return !utf16 && WideToUtf8(text.str()) == b;
}

bool IsOwnRewrite(std::string_view bytes, const CString& text) {
    const std::wstring_view w(text.str());
    // A UTF-8 text is never shorter than its characters or longer than four
    // bytes each: anything else differs without being made.
    if (bytes.size() < w.size() || bytes.size() / 4 > w.size()) return false;
    // Equal only when the bytes are exactly what Write makes from this text, so a file saved with
    // a byte order mark or in another encoding is not the page's own; the bounds pass 3 characters
    // with 3 to 15 bytes.
    return WideToUtf8(w.data(), w.size()) == bytes;
}

bool NumberedNameKept(std::wstring_view name, std::wstring_view prefix, int count) {
    // Names outside the numbered scheme are kept. With prefix "Item" and count 5, "Item", "ItemX",
    // "Item0" and "Item4" are kept; "Item5", "Item04" and ten-digit numbers are not, the digit
    // limit keeping n within an int.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return true;
    std::wstring_view digits = name.substr(prefix.size());
    if (digits.find_first_not_of(L"0123456789") != std::wstring_view::npos) return true;
    if (digits.size() > 1 && digits[0] == L'0') return false;
    if (digits.size() > 9) return false;
    int n = 0;
    for (wchar_t c : digits) n = n * 10 + (c - L'0');
    return n < count;
}

bool CSettingsText::Load(const CString& path) {
    // Emptied first, so a failed load leaves no text and no loss mark from before.
    m_text.Empty();
    m_lost = false;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kSettingsFileBytes)) return false;
    CString text;
    if (!IsSettingsText(bytes, text)) return false;
    Assign(bytes, text);
    return true;
}

void CSettingsText::Assign(const std::string& bytes, const CString& text) {
    m_text = text;
    // m_lost is set only here and in Read, and stays set until the next Load or Assign.
    m_lost = !DecodedWhole(bytes, text);
}

bool CSettingsText::Read(const CString& section, const CString& key, CString& out, int maxChars) const {
    auto view = [](const CString& s) { return std::wstring_view(s.GetString(), static_cast<std::size_t>(s.GetLength())); };
    std::wstring_view v;
    if (!FindIniValue(view(m_text), view(section), view(key), v)) return false;
    // A negative maxChars means no limit; otherwise "ABCDE" with maxChars 3 gives "ABC", and the
    // cut is marked in m_lost even though Read is const.
    if (maxChars >= 0 && v.size() > static_cast<std::size_t>(maxChars)) {
        v = v.substr(0, static_cast<std::size_t>(maxChars));
        m_lost = true;
    }
    out = CString(v);
    return true;
}

bool CSettingsText::KeysKept(std::wstring_view section, std::wstring_view keyPrefix, int count) const {
    bool kept = true, in = false;
    ForEachTextLine(std::wstring_view(m_text.str()), [&](std::wstring_view line, bool) -> bool {
        std::wstring_view key;
        // Each section start switches the walk in or out, so every header of the wanted section
        // opens a stretch whose entry keys are tested against the numbered-name rule.
        if (IsIniSectionStart(line))
            in = IsIniSectionHeader(line, section);
        else if (in && IniEntryKey(line, key))
            kept = NumberedNameKept(key, keyPrefix, count);
        return kept;
    });
    return kept;
}

CString BackupRefusedText(const CString& fileName) {
    // The English text has no prefix and reads "name cannot be copied…", while the Chinese texts
    // put the verb first.
    return ByLanguage(L"", L"無法備份 ", L"无法备份 ") + fileName +
           ByLanguage(L" cannot be copied to .bak and is left as it is", L"，檔案保持原樣", L"，文件保持原样");
}

CString BackupKeptText(const CString& fileName, const CString& copyName) {
    return fileName + ByLanguage(L" kept as ", L" 已備份為 ", L" 已备份为 ") + copyName;
}

namespace {

CString FileNameOf(const CString& path) {
    int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return path.Mid(slash + 1);
}

}  // namespace

namespace {

// Every guard that lives, for the once-a-second look (one thread).
std::vector<CSettingsFileGuard*>& LiveGuards() {
    static std::vector<CSettingsFileGuard*> guards;
    return guards;
}


}  // namespace

CString CannotWriteText(const CString& fileName) {
    return ByLanguage(L"", L"無法寫入 ", L"无法写入 ") + fileName + ByLanguage(L" cannot be written", L"", L"");
}

void ShowCannotWrite(const CString& path) {
    if (PageHost* h = PageHost::Get()) h->SetStatusText(CannotWriteText(FileNameOf(path)));
}

void ShowCopyStatus(const CString& path, bool kept, const CString& copy) {
    PageHost* h = PageHost::Get();
    if (!h) return;
    if (!kept) h->SetStatusText(BackupRefusedText(FileNameOf(path)));
    else if (!copy.IsEmpty()) h->SetStatusText(BackupKeptText(FileNameOf(path), FileNameOf(copy)));
}

// A guard joins the list on construction and leaves on destruction, so PollAll reaches only live
// guards.
CSettingsFileGuard::CSettingsFileGuard() { LiveGuards().push_back(this); }

CSettingsFileGuard::~CSettingsFileGuard() {
    auto& guards = LiveGuards();
    guards.erase(std::remove(guards.begin(), guards.end(), this), guards.end());
}

void CSettingsFileGuard::Start(const CString& path) {
    // m_state and m_seen survive a new start; the swap also frees the held bytes' storage.
    m_path = path;
    m_changed = false;
    m_quiet = false;
    m_cannotWriteSaid = false;
    m_fresh = false;
    m_read = false;
    m_damaged = false;
    std::string().swap(m_bytes);
}

void CSettingsFileGuard::Took(const CString& path, FileRead result, std::string bytes) {
    Start(path);
    m_seen.Took(path, result, bytes);
    // A missing file is neither read nor damaged; any result other than Ok or Missing marks it
    // damaged.
    switch (result) {
    case FileRead::Missing: break;
    case FileRead::Ok:
        m_read = true;
        m_bytes = std::move(bytes);
        break;
    default: m_damaged = true; break;
    }
}

bool CSettingsFileGuard::Check(const CString& path, std::size_t maxBytes) {
    std::string bytes;
    const FileRead result = ReadFileBytesChecked(path, bytes, maxBytes);
    Took(path, result, std::move(bytes));
    CString text;
    // Check also refuses a file that lost characters in decoding, while Read accepts it and lets
    // CSettingsText mark the loss; a missing file passes Check.
    if (m_read && (!IsSettingsText(m_bytes, text) || !DecodedWhole(m_bytes, text))) {
        m_damaged = true;
        m_read = false;
        std::string().swap(m_bytes);
    }
    return !m_damaged;
}

bool CSettingsFileGuard::Read(const CString& path, CSettingsText& file) {
    std::string bytes;
    const FileRead result = ReadFileBytesChecked(path, bytes, kSettingsFileBytes);
    Took(path, result, std::move(bytes));
    if (!m_read) return false;
    CString text;
    if (!IsSettingsText(m_bytes, text)) {
        m_damaged = true;
        m_read = false;
        std::string().swap(m_bytes);
        return false;
    }
    file.Assign(m_bytes, text);
    return true;
}

void CSettingsFileGuard::Loaded(const CString& rewrite) {
    m_state = rewrite;
    // Bytes that are not exactly the page's rewrite of what it loaded mark the file foreign, since
    // replacing it would change it; Loaded must follow the Read or Check whose bytes it compares,
    // as it drops them.
    if (m_read && !IsOwnRewrite(m_bytes, rewrite)) m_damaged = true;
    m_read = false;
    std::string().swap(m_bytes);
}

void CSettingsFileGuard::CheckRewrite(const CString& path, const CString& rewrite, std::size_t maxBytes) {
    std::string bytes;
    if (m_damaged) return;
    switch (ReadFileBytesChecked(path, bytes, maxBytes)) {
    case FileRead::Missing: return;
    case FileRead::Ok: if (!IsOwnRewrite(bytes, rewrite)) m_damaged = true; return;
    default: m_damaged = true; return;
    }
}

bool CSettingsFileGuard::KeepNow() {
    CString copy;
    const bool kept = KeepCopyBeside(m_path, &copy);
    ShowCopyStatus(m_path, kept, copy);
    if (!kept) return false;
    // What the copy holds is what the page now answers for: a later change
    // of the file's is the user's again.
    m_seen.KeptAs(m_path, copy);
    m_damaged = false;
    m_quiet = false;
    m_fresh = !copy.IsEmpty();
    return true;
}

void CSettingsFileGuard::SayCannotWrite(bool again) {
    if (m_cannotWriteSaid && !again) return;
    m_cannotWriteSaid = true;
    ShowCannotWrite(m_path);
}

bool CSettingsFileGuard::KeepUnlessOwn(bool changed, bool again) {
    // The page's own file needs no copy. Any other is marked damaged and copied only when the page
    // has a change to write; otherwise, or when the owner may not write, the answer is false and
    // the file stays.
    if (!m_damaged && m_seen.Holds(m_path)) return true;
    m_damaged = true;
    if (!changed) return false;
    if (!OwnerMayWrite(m_path)) {
        SayCannotWrite(again);
        return false;
    }
    return KeepNow();
}

void CSettingsFileGuard::Changed() {
    m_changed = true;
    // Without a path there is nothing to keep; a foreign file is copied as soon as the page
    // changes, and the cannot-write flag is cleared whenever writing is allowed, so a later
    // refusal is said again.
    if (m_path.IsEmpty()) return;
    // A file not the page's own (or changed since) is kept by a copy now.
    if ((m_damaged || m_seen.MayHaveChanged(m_path)) && !KeepUnlessOwn(true, false)) return;
    // The page's own file: a change it may not write is said now, once.
    if (!m_seen.OwnerMayWrite()) SayCannotWrite(false);
    else m_cannotWriteSaid = false;
}

bool CSettingsFileGuard::MayRewrite(const CString& path, const CString& state) {
    // Settings count as changed when flagged or when their text differs from the rewrite Loaded
    // recorded; unchanged settings over a foreign file answer false without a copy.
    return MayRewriteWith(path, m_changed || state != m_state);
}

bool CSettingsFileGuard::MayRewriteWith(const CString& path, bool changed) {
    if (path != m_path) {
        // A file the guard did not load: nothing is known of it but what
        // the page decided.
        m_path = path;
        m_seen.Forget();
    }
    if (!KeepUnlessOwn(changed, true)) return false;
    if (!OwnerMayWrite(path)) {
        SayCannotWrite(true);
        return false;
    }
    return true;
}

bool CSettingsFileGuard::Write(const CString& path, const CString& text) {
    const std::string bytes = WideToUtf8(text.str());
    const bool known = path == m_path;
    CString kept;
    // The last look, at the moment the file is replaced: what the page did
    // not last read, write or keep is kept by a copy.
    const auto expected = [&](const std::string& old) { return !known || m_seen.Matches(old); };
    // Failed and Refused both return before the state below changes; Refused also marks the
    // guarded path's file foreign.
    switch (RewriteFileChecked(path, bytes, expected, kept)) {
    case Rewrite::Failed: ShowCannotWrite(path); return false;
    case Rewrite::Refused:
        ShowCopyStatus(path, false, CString());
        if (known) m_damaged = true;
        return false;
    case Rewrite::WrittenKept: ShowCopyStatus(path, true, kept); break;
    case Rewrite::Written: break;
    }
    // Only writes to the guarded path are recorded, so that file next reads as the page's own.
    if (known) m_seen.Wrote(path, bytes);
    m_damaged = false;
    m_quiet = false;
    m_fresh = false;
    m_cannotWriteSaid = false;
    return true;
}

void CSettingsFileGuard::Poll() {
    if (m_path.IsEmpty() || m_quiet) return;
    // m_changedNow lets the page report changes the guard was not told of; it may be empty.
    const auto changedNow = [this] { return m_changed || (m_changedNow && m_changedNow()); };
    if (!m_damaged) {
        if (!m_seen.MayHaveChanged(m_path) || m_seen.Holds(m_path)) {
            // The page's own file: a change it may not write is said once.
            if (!m_cannotWriteSaid && !m_seen.OwnerMayWrite() && changedNow()) SayCannotWrite(false);
            return;
        }
        m_damaged = true;
    }
    // A foreign file with nothing to protect is left alone and looked at again next second.
    if (!changedNow()) return;
    m_changed = true;
    // Said once: the rewrite tries again, and says it again, when it comes.
    if (!KeepUnlessOwn(true, false)) m_quiet = true;
}

void CSettingsFileGuard::PollAll() {
    // By index: a poll makes no guard and lets none go, but a page's test of
    // its changes is the page's own code.
    for (std::size_t i = 0; i < LiveGuards().size(); ++i) LiveGuards()[i]->Poll();
}
