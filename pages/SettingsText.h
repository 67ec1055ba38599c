// What the alert and portfolio pages share: the language the page host is
// set to with a text chosen by it, and the page's settings file, read whole
// as the user's text and rewritten only when that is safe.
#pragma once

#include "platform/CString.h"
#include "platform/Files.h"  // KeepCopyBeside: where copies go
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

// Whether a file's bytes are exactly what the program writes for text (its
// UTF-8, as WriteTextFile writes it). A page's file is its own only when its
// bytes are its rewrite of what it loaded: anything else (a comment, a key
// the page does not know, a section or key given twice, a value the page
// reads otherwise or cuts, another encoding or line end) would be lost by
// the rewrite, so the file counts as damaged. Cost linear in both.
bool IsOwnRewrite(std::string_view bytes, const CString& text);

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
    // Whether the bytes loaded are exactly rewrite (IsOwnRewrite): the page's
    // rewrite of what it loaded keeps every byte of the file.
    bool RewritesAs(const CString& rewrite) const { return IsOwnRewrite(m_bytes, rewrite); }
    // The value of key in section as the line holds it, cut to maxChars
    // characters (249: what a 250-character buffer holds; -1: whole);
    // false when there is none. A value cut counts as lost.
    static constexpr int kBufferChars = 249;
    bool Read(const CString& section, const CString& key, CString& out, int maxChars = kBufferChars) const;
    // Whether the page could not keep everything the file holds: bytes
    // that were not text, a value cut, or whatever the page marked.
    bool Lost() const { return m_lost; }
    void MarkLost() { m_lost = true; }
    // Whether every key keyPrefix + number of section is one the page reads
    // back (below count): a file with 1,200 rows for a page of 30 keeps 30.
    bool KeysKept(std::wstring_view section, std::wstring_view keyPrefix, int count) const;
    const CString& Text() const { return m_text; }

private:
    CString m_text;
    std::string m_bytes;
    mutable bool m_lost = false;
};

// Before a page rewrites its settings file: a damaged file stays until the
// user has changed the page (false: write nothing); then a copy of it is
// kept beside (KeepCopyBeside), the status line says where, and the file
// counts as sound again.
// When no copy can be made while the old file is still there (a folder or
// a link in the copy's place, a full disk, every further name taken), the
// file is left as it is, false, and the status line says so.
bool MayRewriteSettings(const CString& path, bool& damaged, bool changed);
// Says on the status line where the copy of the file at path went, or,
// when none could be made (kept false), that the file is left as it is.
// Nothing when kept without a copy (there was no file).
void ShowCopyStatus(const CString& path, bool kept, const CString& copy);
// The status text of that refusal for the file's name.
CString BackupRefusedText(const CString& fileName);
// The status text that a file's bytes are kept in its copy, by file names
// ("Portfolio1.profit kept as Portfolio1.profit.bak1").
CString BackupKeptText(const CString& fileName, const CString& copyName);

// The same rule for a page that writes its file back whatever the user
// did (at exit, on a change of sheet): the file is looked at before the
// page reads it, and the page's own account of what it holds, taken right
// after loading, tells later whether the user changed anything.
class CSettingsFileGuard {
public:
    // Damaged when something stands under the name that cannot be read
    // whole as settings text: garbage, more than maxBytes (never read
    // then), a link, a pipe, a read error. A missing file is sound. Returns
    // whether the file is sound. The bytes read wait for Loaded.
    bool Check(const CString& path, std::size_t maxBytes = kMaxTextFileBytes);
    bool Damaged() const { return m_damaged; }
    // The page's load could not keep everything the file holds.
    void Lost() { m_damaged = true; }
    // What the page would write right after loading: a file read by Check
    // whose bytes are not exactly this (IsOwnRewrite) is damaged. Kept as
    // the state that MayRewrite compares with.
    void Loaded(const CString& rewrite);
    // A change the user made that the state does not show.
    void Changed() { m_changed = true; }
    // The same comparison for a file the page read itself: the file at path
    // read again (at most maxBytes) against rewrite.
    void CheckRewrite(const CString& path, const CString& rewrite, std::size_t maxBytes = kMaxTextFileBytes);
    // Whether the page may write the file now that it holds state.
    bool MayRewrite(const CString& path, const CString& state);
    // The same for a page that tells every change of its user by Changed().
    bool MayRewrite(const CString& path) { return MayRewriteSettings(path, m_damaged, m_changed); }

private:
    bool m_damaged = false;
    bool m_changed = false;
    std::string m_bytes;  // from Check until Loaded
    bool m_read = false;
    CString m_state;
};
