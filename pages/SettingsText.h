// What the alert and portfolio pages share: the language the page host is
// set to with a text chosen by it, and the page's settings file, read whole
// as the user's text and rewritten only when that is safe.
#pragma once

#include "platform/CString.h"
#include "platform/TextFile.h"

#include <cstddef>
#include <string>
#include <string_view>


// 1 English, 2 Simplified Chinese, anything else Traditional; 1 without a host.
int HostLanguage();
// English, Traditional and Simplified texts by HostLanguage().
CString ByLanguage(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified);

// The most a list page reads of its settings file. Every text a page keeps
// of its file is held to kBufferChars characters, and what it typed to the
// same, so what a page writes (at most four bytes a character) is always
// within this and is read back whole.
inline constexpr std::size_t kSettingsFileBytes = 256 * 1024;

// Whether bytes read whole are a settings text the pages can take back:
// no NUL or other control character (a tab aside) outside UTF-16, and every
// line blank, a "[section]" line, a "key=value" line or a comment (";" or
// "#" first). The text decoded goes to text.
bool IsSettingsText(const std::string& bytes, CString& text);

// Whether text, decoded from bytes, holds everything they did: no byte
// that is not text came back as U+FFFD (which a rewrite would keep in its
// place).
bool DecodedWhole(const std::string& bytes, const CString& text);

// Whether a page's rewrite writes back every line of text, the file it
// read: each "key=value" line has a line of its key under the same section
// header in rewrite (its value as the page reads it: "BUYSELL=2" comes back
// "BUYSELL=1"), a key twice in one section twice, no section header comes
// twice in text, and nothing else stands there but blank lines. A comment,
// a key the page does not know or a second section of one name would be
// lost by the rewrite: the file counts as damaged then. Cost linear in both
// texts.
bool EveryLineKept(std::wstring_view text, std::wstring_view rewrite);

// Whether name is prefix followed by a number the page reads back as
// "prefix%d" below count; false for any other number, leading zeros
// included (no such key is ever read). Names of another form: true.
bool NumberedNameKept(std::wstring_view name, std::wstring_view prefix, int count);

// A settings file of "[section]" and "key=value" lines, held whole.
class CSettingsText {
public:
    // Reads at most kSettingsFileBytes. False when the file cannot be read
    // or holds a NUL where text should be: the file is damaged and kept as
    // it is.
    bool Load(const CString& path);
    // Holds text a page read itself, as Load would from these bytes.
    void Assign(const std::string& bytes, const CString& text);
    // The value of key in section as the line holds it, cut to maxChars
    // characters (249: what a 250-character buffer holds; -1: whole);
    // false when there is none. A value cut counts as lost.
    static constexpr int kBufferChars = 249;
    bool Read(const CString& section, const CString& key, CString& out, int maxChars = kBufferChars) const;
    // Whether the page could not keep everything the file holds: bytes
    // that were not text, a value cut, or whatever the page marked.
    bool Lost() const { return m_lost; }
    void MarkLost() { m_lost = true; }
    // Whether every section named prefix + number is one the page reads
    // back (below count): a file with 1,200 rows for a page of 30 keeps 30.
    bool SectionsKept(std::wstring_view prefix, int count) const;
    // The same for the keys keyPrefix + number of section.
    bool KeysKept(std::wstring_view section, std::wstring_view keyPrefix, int count) const;
    const CString& Text() const { return m_text; }

private:
    CString m_text;
    mutable bool m_lost = false;
};

// Before a page rewrites its settings file: a damaged file stays until the
// user has changed the page (false: write nothing); then a copy of it is
// kept beside (KeepCopyBeside) and it counts as sound again.
// When no copy can be made while the old file is still there (a folder or
// a link in the copy's place, a full disk, every further name taken), the
// file is left as it is, false, and the status line says so.
bool MayRewriteSettings(const CString& path, bool& damaged, bool changed);
// Keeps a copy of the file beside it, never replacing another: "<file>.bak",
// or where that holds other bytes the first free of "<file>.bak1" to
// "<file>.bak<kMoreCopies>". A copy already holding the file's bytes serves
// as it is. True when the file is missing or a copy of it stands beside;
// false when none could be made (something other than a regular file under
// one of the names, a full disk, every name taken).
inline constexpr int kMoreCopies = 9;
bool KeepCopyBeside(const CString& path);
// The status text of that refusal for the file's name.
CString BackupRefusedText(const CString& fileName);

// The same rule for a page that writes its file back whatever the user
// did (at exit, on a change of sheet): the file is looked at before the
// page reads it, and the page's own account of what it holds, taken right
// after loading, tells later whether the user changed anything.
class CSettingsFileGuard {
public:
    // Damaged when something stands under the name that cannot be read
    // whole as settings text: garbage, more than maxBytes (never read
    // then), a link, a pipe, a read error. A missing file is sound. Returns
    // whether the file is sound.
    bool Check(const CString& path, std::size_t maxBytes = kMaxTextFileBytes);
    bool Damaged() const { return m_damaged; }
    // The page's load could not keep everything the file holds.
    void Lost() { m_damaged = true; }
    // What the page holds right after loading, as it would write it.
    void Loaded(const CString& state) { m_state = state; }
    // A change the user made that the state does not show.
    void Changed() { m_changed = true; }
    // The page's rewrite of what it loaded, checked against the file at path
    // read again: a line it would not hold (EveryLineKept) makes the file
    // damaged.
    void CheckLinesKept(const CString& path, const CString& rewrite, std::size_t maxBytes = kMaxTextFileBytes);
    // Whether the page may write the file now that it holds state.
    bool MayRewrite(const CString& path, const CString& state);

private:
    bool m_damaged = false;
    bool m_changed = false;
    CString m_state;
};
