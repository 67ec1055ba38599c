// What the alert and portfolio pages share: the language the page host is
// set to with a text chosen by it, and the page's settings file, read whole
// as the user's text and rewritten only when that is safe.
#pragma once

#include "platform/CString.h"
#include "platform/FileSnapshot.h"
#include "platform/Files.h"  // KeepCopyBeside: where copies go
#include "platform/TextFile.h"

#include <cstddef>
#include <functional>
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
    mutable bool m_lost = false;
};

// Says on the status line where the copy of the file at path went, or,
// when none could be made (kept false), that the file is left as it is.
// Nothing when kept without a copy (there was no file).
void ShowCopyStatus(const CString& path, bool kept, const CString& copy);
// The status text of that refusal for the file's name.
CString BackupRefusedText(const CString& fileName);
// The status text that a file's bytes are kept in its copy, by file names
// ("Portfolio1.profit kept as Portfolio1.profit.bak1").
CString BackupKeptText(const CString& fileName, const CString& copyName);
// The status text that a file cannot be written ("cache.conf cannot be
// written"): a read-only file, a full disk, a folder the program may not
// write into.
CString CannotWriteText(const CString& fileName);
// Says it on the status line for the file at path.
void ShowCannotWrite(const CString& path);

// Before a page rewrites its settings file: a damaged file stays until the
// user has changed the page (write nothing); then a copy of it is kept
// beside (KeepCopyBeside), the status line says where, and the file counts
// as sound again. When no copy can be made while the old file is still
// there (a folder or a link in the copy's place, a full disk, every further
// name taken), the file is left as it is and the status line says so. The
// file is looked at before the page reads it, and the page's own account of
// what it holds, taken right after loading, tells later whether the user
// changed anything.
//
// The guard also remembers what the file held when the page last read it,
// wrote it or kept it by a copy (a CFileSnapshot). Just before each rewrite
// the file is looked at again: bytes that are no longer those (the user or
// another program changed the file while this one ran) make the file the
// user's again, so it waits for a change of the user's and is then kept by
// a copy first, whatever the page thought at load. The last look comes at
// the very moment the file is replaced (RewriteFileChecked): what changed
// while the rewrite was under way is kept by a copy too.
//
// The copy is made, and named on the status line, at the user's first
// change (Changed), not only at the rewrite, which may come at exit when
// nobody sees the status line any more. A page that tells its changes only
// by its state gives WatchChanges a test of it, and every guard is looked at
// once a second (PollAll) while the window is there. A change of a page
// whose file its owner may not write is said "cannot be written" then, once.
class CSettingsFileGuard {
public:
    CSettingsFileGuard();
    ~CSettingsFileGuard();
    CSettingsFileGuard(const CSettingsFileGuard&) = delete;
    CSettingsFileGuard& operator=(const CSettingsFileGuard&) = delete;

    // Damaged when something stands under the name that cannot be read
    // whole as settings text: garbage, more than maxBytes (never read
    // then), a link, a pipe, a read error. A missing file is sound. Returns
    // whether the file is sound. The bytes read wait for Loaded.
    bool Check(const CString& path, std::size_t maxBytes = kMaxTextFileBytes);
    // The same for a page that reads the text through CSettingsText: true
    // when file now holds the file's text (at most kSettingsFileBytes), false
    // when there is nothing to read (a missing file, which is sound, or one
    // that is not settings text, which is damaged).
    bool Read(const CString& path, CSettingsText& file);
    // The same for a page that read the file itself: what the read returned.
    void Took(const CString& path, FileRead result, std::string bytes);
    bool Damaged() const { return m_damaged; }
    // The page's load could not keep everything the file holds.
    void Lost() { m_damaged = true; }
    // What the page would write right after loading: a file read by Check
    // whose bytes are not exactly this (IsOwnRewrite) is damaged. Kept as
    // the state that MayRewrite compares with.
    void Loaded(const CString& rewrite);
    // A change the user made that the state does not show. Where the file
    // is not the page's own (damaged, or changed since), it is kept by a
    // copy now and the status line says where.
    void Changed();
    // Whether state differs from what the page held right after loading.
    bool DiffersFromLoaded(const CString& state) const { return state != m_state; }
    // The same comparison for a file the page read itself: the file at path
    // read again (at most maxBytes) against rewrite.
    void CheckRewrite(const CString& path, const CString& rewrite, std::size_t maxBytes = kMaxTextFileBytes);
    // Whether the page may write the file now that it holds state.
    bool MayRewrite(const CString& path, const CString& state);
    // The same for a page that tells every change of its user by Changed().
    bool MayRewrite(const CString& path) { return MayRewriteWith(path, m_changed); }
    // The same where the caller tells whether the user changed anything.
    bool MayRewriteWith(const CString& path, bool changed);
    // Writes text (UTF-8) as the file's new bytes and remembers them; what
    // it replaced, when not what the page last read, wrote or kept, is kept
    // by a copy and named on the status line. Says on the status line when
    // the file cannot be written.
    bool Write(const CString& path, const CString& text);
    // Whether the file was kept by a copy and not written since: a page that
    // rewrites the text it reads starts afresh beside the copy instead.
    bool StartsAfresh() const { return m_fresh; }
    // The page's test of whether it holds a change of the user's, for a page
    // that does not tell each change by Changed(): asked once a second while
    // the file is not the page's own.
    void WatchChanges(std::function<bool()> changedNow) { m_changedNow = std::move(changedNow); }
    // Once a second: every guard whose file is not the page's own and whose
    // page holds a change of the user's keeps the file by a copy now.
    static void PollAll();

private:
    void Start(const CString& path);
    // Whether the file is as the page last read, wrote or kept it; when not,
    // it is damaged: kept by a copy when the user changed something (and
    // then the page's own again), else left as it is (false). A file the
    // owner may not write is said so (again: even when said already).
    bool KeepUnlessOwn(bool changed, bool again);
    // "<file> cannot be written" on the status line: once for the changes
    // made while the window is there, again at each rewrite.
    void SayCannotWrite(bool again);
    // Keeps the file by a copy beside and says where; false when none could
    // be made (the status line says so).
    bool KeepNow();
    void Poll();

    CString m_path;
    bool m_damaged = false;
    bool m_changed = false;
    bool m_quiet = false;   // a copy the poll could not make is not tried again each second
    bool m_cannotWriteSaid = false;
    bool m_fresh = false;
    std::string m_bytes;  // from Check until Loaded
    bool m_read = false;
    CString m_state;
    CFileSnapshot m_seen;
    std::function<bool()> m_changedNow;
};
