/*
 * Keeps the profile settings in one text file of bracketed keys and name=type:value entries.
 * LoadFromDisk parses the file into a RegFile, Serialize writes one back, and WriteToDisk replaces
 * the file only when the text changed, keeping a copy beside it first when the file is not exactly
 * what was loaded. The public functions take RegMutex, then go through LoadFile and SaveFile.
 * Inside a CProfileWriteBatch those two work on one shared in-memory RegFile instead of the disk,
 * and the outermost Commit writes it once. Modify holds the common edit logic and expects its
 * caller to hold the lock.
 */
#include "platform/Registry.h"

#include "platform/CodePage.h"
#include "platform/FileSnapshot.h"
#include "platform/Files.h"
#include "platform/Secret.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

namespace {
constexpr const char* kMagic = "KVPDA registry 1";
// Cap passed to ReadFileBytes: 4 << 20 = 4,194,304 bytes.
constexpr std::size_t kMaxFileBytes = 4u << 20;

std::mutex& RegMutex() {
    static std::mutex& m = *new std::mutex;  // never destroyed: usable at exit
    return m;
}

CString& AppKey() {
    // Leaked like the mutex so it stays usable at exit. SetProfileAppKey and GetProfileAppKey
    // touch it under RegMutex, and KeyPath reads it from callers that hold that lock.
    static CString& key = *new CString(L"KVPPC");
    return key;
}

// One line under a key. An entry with an empty type carries its raw line, which Serialize writes
// back as it was. FindEntry skips such entries, so they are never read, replaced or removed by
// name.
struct Entry {
    std::string name;  // UTF-8
    std::string type;  // "sz", "dword", "secret"; empty: a line kept as it was
    std::string value;  // the stored text after "type:", escapes undone for sz
    std::string raw;   // the whole line, for lines we do not understand
};

struct Key {
    std::string path;  // UTF-8, e.g. "KVPPC\General"
    std::vector<Entry> entries;
};

struct RegFile {
    RegFileState state = RegFileState::Missing;
    std::vector<Key> keys;
    // The file's bytes as read (none when it was missing or unreadable):
    // a write first checks that the file still holds them.
    std::string bytes;
    // The file as read, written anew (Serialize); and whether that is its
    // bytes exactly. A file that is not (a comment, a blank line, a line
    // end or an escape of the user's) is kept beside before it is replaced.
    std::string loaded;
    // Set by LoadFromDisk to whether Serialize reproduces the bytes exactly. A file that does not
    // reproduce is copied beside it before the next real write.
    bool own = true;
};

// Only ASCII letters are folded. UTF-8 bytes above 0x7F compare exactly, so "É" and "é" differ.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Keeps a value on its one line: a newline becomes "\n" and a backslash "\\", which Unescape turns
// back.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the end is kept as it is. An unknown escape such as "\x" gives "x",
        // so Serialize then writes a different text and own turns false.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// Writes the magic line first, then each key and its entries in their loaded order. Every line
// ends in "\n" only, so a file with CRLF ends or no final newline never matches its own bytes.
std::string Serialize(const RegFile& f) {
    std::string out = std::string(kMagic) + "\n";
    for (const Key& k : f.keys) {
        out += "[" + k.path + "]\n";
        for (const Entry& e : k.entries) {
            if (e.type.empty()) out += e.raw;
            else out += e.name + "=" + e.type + ":" + (e.type == "sz" ? Escape(e.value) : e.value);
            out += "\n";
        }
    }
    return out;
}

RegFile LoadFromDisk() {
    RegFile f;
    CString path = RegistryFilePath();
    if (!FileExists(path)) {
        // A directory at the file's path counts as not ours, so a write refuses rather than
        // creating anything.
        f.state = DirectoryExists(path) ? RegFileState::NotOurs : RegFileState::Missing;
        return f;
    }
    std::string& bytes = f.bytes;
    if (!ReadFileBytes(path, bytes, kMaxFileBytes)) {
        f.state = RegFileState::Unreadable;
        return f;
    }
    std::wstring check;
    // The wide text is not used. The call only rejects bytes that are not valid UTF-8.
    if (!Utf8ToWide(bytes.data(), bytes.size(), check)) {
        f.state = RegFileState::NotOurs;
        return f;
    }
    std::size_t pos = 0;
    bool first = true;
    Key* current = nullptr;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? bytes.size() : nl + 1;
        // Stripping the CR lets CRLF files parse. Serialize writes LF, so such a file is kept
        // beside before its first rewrite.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            if (line != kMagic) {
                f.state = RegFileState::NotOurs;
                f.keys.clear();
                return f;
            }
            first = false;
            continue;
        }
        // Comments and blank lines are dropped here, not stored, so Serialize omits them and own
        // turns false.
        if (line.empty() || line[0] == '#') continue;
        // A repeated section header makes a second Key with the same path; FindKey only ever finds
        // the first.
        if (line[0] == '[' && line.back() == ']') {
            f.keys.push_back(Key{line.substr(1, line.size() - 2), {}});
            current = &f.keys.back();
            continue;
        }
        // Entry lines before the first key header are dropped.
        if (!current) continue;
        Entry e;
        std::size_t eq = line.find('=');
        std::size_t colon = eq == std::string::npos ? std::string::npos : line.find(':', eq + 1);
        if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
            e.raw = line;
        } else {
            e.name = line.substr(0, eq);
            e.type = line.substr(eq + 1, colon - eq - 1);
            e.value = line.substr(colon + 1);
            if (e.type == "sz") e.value = Unescape(e.value);
            else if (e.type != "dword" && e.type != "secret") {
                e = Entry{};
                e.raw = line;
            }
        }
        current->entries.push_back(std::move(e));
    }
    if (first) {
        // An empty file: nothing of ours, but nothing to lose either.
        f.state = bytes.empty() ? RegFileState::Missing : RegFileState::NotOurs;
        return f;
    }
    f.state = RegFileState::Ours;
    f.loaded = Serialize(f);
    // For example, a file holding a comment line, or ending without a newline, is "Ours" but not
    // own.
    f.own = f.loaded == bytes;
    return f;
}

// The callback set by SetRegistryCopyNotice. It is leaked like the mutex, and is called only while
// RegMutex is held.
std::function<void(const CString&, const CString&)>& CopyNotice() {
    static auto& notice = *new std::function<void(const CString&, const CString&)>;
    return notice;
}

bool WriteToDisk(const RegFile& f) {
    const std::string out = Serialize(f);
    // Values written as they were change nothing: the file stays as it is.
    if (f.state == RegFileState::Ours && out == f.loaded) return true;
    const CString path = RegistryFilePath();
    // The file as it is now: the user or another program may have written
    // it since it was read (a batch reads it at its start). Bytes it did not
    // hold then are kept beside like the user's own; a file that is no
    // longer ours is left as it is.
    const RegFile now = LoadFromDisk();
    // The raw bytes are compared, so a rewrite by another program that left the same bytes counts
    // as unchanged.
    const bool changed = now.bytes != f.bytes;
    // A file that vanished since it was read (Missing) may still be written; one that became
    // unreadable or foreign is left alone.
    if (changed && now.state != RegFileState::Ours && now.state != RegFileState::Missing) return false;
    // A copy is needed only when there are bytes to lose, i.e. when the file exists now.
    if ((!f.own || changed) && !now.bytes.empty()) {
        CString copy;
        const bool kept = KeepCopyBeside(path, &copy);
        // (Kept without a copy: the file went meanwhile, nothing to tell.)
        if (CopyNotice() && (!kept || !copy.IsEmpty())) CopyNotice()(path, kept ? copy : CString());
        if (!kept) return false;
    }
    // The last look at the moment the file is replaced: what was written to
    // it since it was looked at above is kept beside too.
    CFileSnapshot seen;
    // The snapshot holds what the file held at the look above. The callback hands the file's
    // current content to seen.Matches, so RewriteFileChecked can compare it when replacing.
    seen.Took(path, FileExists(path) ? FileRead::Ok : FileRead::Missing, now.bytes);
    CString copy;
    // Readable by the user alone, however the file came to be wider.
    switch (RewriteFileChecked(path, out, [&](const std::string& old) { return seen.Matches(old); }, copy, 0600, 0600)) {
    case Rewrite::Written: return true;
    case Rewrite::WrittenKept:
        if (CopyNotice()) CopyNotice()(path, copy);
        return true;
    case Rewrite::Refused:
        if (CopyNotice()) CopyNotice()(path, CString());
        return false;
    // A failed rewrite falls through to the false below without a notice.
    case Rewrite::Failed: break;
    }
    return false;
}

// A batch of writes: the file is read once and written once at its end.
struct Batch {
    // The nesting count: only the batch that brings it back to zero writes.
    int depth = 0;
    // Whether file has been read yet in this batch. The read happens on the first LoadFile, not
    // when the batch starts.
    bool loaded = false;
    // Set by any SaveFile in the batch. When it is never set, Commit writes nothing.
    bool dirty = false;
    RegFile file;
};

Batch& TheBatch() {
    static Batch& b = *new Batch;
    return b;
}

RegFile LoadFile() {
    Batch& b = TheBatch();
    // Outside a batch every call reads the disk anew.
    if (b.depth == 0) return LoadFromDisk();
    if (!b.loaded) {
        b.file = LoadFromDisk();
        b.loaded = true;
    }
    // A copy is returned, so Modify edits its own RegFile and changes reach the batch only through
    // SaveFile.
    return b.file;
}

bool SaveFile(const RegFile& f) {
    Batch& b = TheBatch();
    if (b.depth == 0) return WriteToDisk(f);
    b.file = f;
    // State is forced to Ours so that later Modify calls in the same batch accept a file that
    // started out Missing.
    b.file.state = RegFileState::Ours;
    b.dirty = true;
    // Reports success before anything reaches the disk; a failure shows only in Commit's result.
    return true;
}

// Builds the path, for example "KVPPC" + "\" + "General" = "KVPPC\General".
std::string KeyPath(LPCTSTR section) { return WideToUtf8(AppKey().str()) + "\\" + WideToUtf8(std::wstring(section)); }

Key* FindKey(RegFile& f, const std::string& path) {
    for (Key& k : f.keys)
        if (EqualNoCase(k.path, path)) return &k;
    return nullptr;
}

Entry* FindEntry(Key* k, const std::string& name) {
    if (!k) return nullptr;
    for (Entry& e : k->entries)
        if (!e.type.empty() && EqualNoCase(e.name, name)) return &e;
    return nullptr;
}

// Names must be non-empty with no control characters, so nothing can break a line. Sections may
// not hold brackets, which would break the header line. Entry names may not hold "=", the split
// point, nor start with "[" or "#", which would read back as a key or a comment.
bool ValidName(LPCTSTR s, bool section) {
    if (!s || !*s) return false;
    for (const wchar_t* p = s; *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) return false;
        if (section && (*p == L']' || *p == L'[')) return false;
        if (!section && *p == L'=') return false;
    }
    if (!section && (s[0] == L'[' || s[0] == L'#')) return false;
    return true;
}

bool ParseDword(const std::string& text, DWORD& out) {
    // At most 10 digits with no sign: "4294967295" passes, while "4294967296" is rejected by the
    // range check below.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<DWORD>(v);
    return true;
}

// Sets (or removes, when entry is null or e is null) under the lock.
BOOL Modify(LPCTSTR section, LPCTSTR entry, const Entry* e) {
    if (!ValidName(section, true)) return FALSE;
    if (entry && !ValidName(entry, false)) return FALSE;
    RegFile f = LoadFile();
    // A missing file is accepted: the first write creates it.
    if (f.state != RegFileState::Ours && f.state != RegFileState::Missing) return FALSE;
    std::string path = KeyPath(section);
    Key* k = FindKey(f, path);
    if (!entry) {
        // Removing an absent section writes nothing and still succeeds. Removing an absent entry
        // does the same below.
        if (!k) return TRUE;
        for (auto it = f.keys.begin(); it != f.keys.end(); ++it)
            if (&*it == k) {
                f.keys.erase(it);
                break;
            }
        return SaveFile(f) ? TRUE : FALSE;
    }
    std::string name = WideToUtf8(std::wstring(entry));
    Entry* old = FindEntry(k, name);
    if (!e) {
        if (!old) return TRUE;
        for (auto it = k->entries.begin(); it != k->entries.end(); ++it)
            if (&*it == old) {
                k->entries.erase(it);
                break;
            }
        return SaveFile(f) ? TRUE : FALSE;
    }
    // push_back may move earlier keys, but old is null on this path and k is taken fresh, so no
    // stale pointer is used.
    if (!k) {
        f.keys.push_back(Key{path, {}});
        k = &f.keys.back();
    }
    // An existing entry keeps its place and the spelling of its name: writing "server1" over
    // "Server1" leaves "Server1=".
    if (old) {
        old->type = e->type;
        old->value = e->value;
    } else {
        Entry n = *e;
        n.name = name;
        k->entries.push_back(std::move(n));
    }
    return SaveFile(f) ? TRUE : FALSE;
}
}  // namespace

CProfileWriteBatch::CProfileWriteBatch() {
    std::lock_guard<std::mutex> lock(RegMutex());
    // Only the depth changes here; the file is read lazily by the first LoadFile inside the batch.
    ++TheBatch().depth;
}

CProfileWriteBatch::~CProfileWriteBatch() { Commit(); }

bool CProfileWriteBatch::Commit() {
    // A second Commit, or the destructor after Commit, returns the first result without touching
    // the depth again.
    if (m_done) return m_ok;
    m_done = true;
    std::lock_guard<std::mutex> lock(RegMutex());
    Batch& b = TheBatch();
    // An inner batch only unwinds and reports true; the outermost Commit writes, and its result is
    // what counts.
    if (--b.depth > 0) return m_ok = true;
    m_ok = !b.dirty || WriteToDisk(b.file);
    // Reset so the next batch reads the file afresh.
    b = Batch{};
    return m_ok;
}

CString RegistryFilePath() { return MakeDataPath(L"kvpda-registry.txt"); }

void SetRegistryCopyNotice(std::function<void(const CString& path, const CString& copy)> notice) {
    std::lock_guard<std::mutex> lock(RegMutex());
    CopyNotice() = std::move(notice);
}

void SetProfileAppKey(LPCTSTR appKey) {
    std::lock_guard<std::mutex> lock(RegMutex());
    // An invalid key is ignored and the previous one stays.
    if (ValidName(appKey, true)) AppKey() = appKey;
}

CString GetProfileAppKey() {
    std::lock_guard<std::mutex> lock(RegMutex());
    return AppKey();
}

bool IsSecretProfileEntry(LPCTSTR entry) { return entry && CString(entry).CompareNoCase(L"Password") == 0; }

CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
    CString def = defaultValue ? CString(defaultValue) : CString();
    if (!ValidName(section, true) || !ValidName(entry, false)) return def;
    std::lock_guard<std::mutex> lock(RegMutex());
    RegFile f = LoadFile();
    // A missing, foreign or unreadable file gives the default.
    if (f.state != RegFileState::Ours) return def;
    Entry* e = FindEntry(FindKey(f, KeyPath(section)), WideToUtf8(std::wstring(entry)));
    if (!e) return def;
    if (e->type == "sz") return CString(Utf8ToWideLossy(e->value.data(), e->value.size()));
    if (e->type == "secret") {
        // An empty secret was stored without protection (see WriteProfileString), so it reads back
        // as empty text without needing the key.
        if (e->value.empty()) return CString();
        CString plain;
        // A value that cannot be unprotected, for example when there is no key file, gives the
        // default.
        return UnprotectSecret(e->value, plain) ? plain : def;
    }
    return def;
}

UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
    if (!ValidName(section, true) || !ValidName(entry, false)) return static_cast<UINT>(defaultValue);
    std::lock_guard<std::mutex> lock(RegMutex());
    RegFile f = LoadFile();
    if (f.state != RegFileState::Ours) return static_cast<UINT>(defaultValue);
    Entry* e = FindEntry(FindKey(f, KeyPath(section)), WideToUtf8(std::wstring(entry)));
    DWORD v;
    if (!e || e->type != "dword" || !ParseDword(e->value, v)) return static_cast<UINT>(defaultValue);
    return v;
}

BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
    std::lock_guard<std::mutex> lock(RegMutex());
    // The lock is taken before Modify, which calls LoadFile and SaveFile without locking itself.
    if (!entry || !value) return Modify(section, entry, nullptr);
    Entry e;
    if (IsSecretProfileEntry(entry)) {
        e.type = "secret";
        // Never fall back to clear text: without the key nothing is written.
        if (*value && !ProtectSecret(CString(value), e.value)) return FALSE;
    } else {
        e.type = "sz";
        e.value = WideToUtf8(std::wstring(value));
    }
    return Modify(section, entry, &e);
}

BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
    // Unlike WriteProfileString, a null entry is refused here instead of removing the section.
    if (!entry) return FALSE;
    std::lock_guard<std::mutex> lock(RegMutex());
    Entry e;
    e.type = "dword";
    // Stored as unsigned decimal: -1 becomes "4294967295", and GetProfileInt returns it as that
    // UINT.
    e.value = std::to_string(static_cast<DWORD>(value));
    return Modify(section, entry, &e);
}

RegFileState ListProfileValues(std::vector<RegValue>& out) {
    out.clear();
    std::lock_guard<std::mutex> lock(RegMutex());
    RegFile f = LoadFile();
    std::string prefix = WideToUtf8(AppKey().str()) + "\\";
    for (const Key& k : f.keys) {
        // Only keys under "<app key>\" (compared without case) with a non-empty section after it
        // are listed.
        if (k.path.size() <= prefix.size() || !EqualNoCase(k.path.substr(0, prefix.size()), prefix)) continue;
        std::string sec = k.path.substr(prefix.size());
        for (const Entry& e : k.entries) {
            if (e.type.empty()) continue;
            RegValue v{CString(Utf8ToWideLossy(sec.data(), sec.size())),
                       CString(Utf8ToWideLossy(e.name.data(), e.name.size())), RegValueType::None, CString(), 0};
            if (e.type == "sz") {
                v.type = RegValueType::String;
                v.text = CString(Utf8ToWideLossy(e.value.data(), e.value.size()));
            } else if (e.type == "dword") {
                v.type = RegValueType::Dword;
                // A dword that does not parse is left out of the list entirely.
                if (!ParseDword(e.value, v.number)) continue;
                v.text = CString(Utf8ToWideLossy(e.value.data(), e.value.size()));
            } else {
                // Only "secret" can reach here, since LoadFromDisk keeps no other type. Its text
                // stays empty, and the value is not unprotected.
                v.type = RegValueType::Secret;
            }
            out.push_back(std::move(v));
        }
    }
    // The state is returned as well, so a caller can tell an empty list from a foreign or
    // unreadable file.
    return f.state;
}

RegValueType GetProfileValueType(LPCTSTR section, LPCTSTR entry) {
    if (!ValidName(section, true) || !ValidName(entry, false)) return RegValueType::None;
    std::lock_guard<std::mutex> lock(RegMutex());
    RegFile f = LoadFile();
    if (f.state != RegFileState::Ours) return RegValueType::None;
    Entry* e = FindEntry(FindKey(f, KeyPath(section)), WideToUtf8(std::wstring(entry)));
    if (!e) return RegValueType::None;
    if (e->type == "sz") return RegValueType::String;
    if (e->type == "dword") return RegValueType::Dword;
    return RegValueType::Secret;
}
