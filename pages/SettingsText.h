// What the alert and portfolio pages share: the language the page host is
// set to with a text chosen by it, and the page's settings file, read whole
// as the user's text and rewritten only when that is safe.
#pragma once

#include "platform/CString.h"
#include "platform/TextFile.h"

#include <cstddef>
#include <string>


// 1 English, 2 Simplified Chinese, anything else Traditional; 1 without a host.
int HostLanguage();
// English, Traditional and Simplified texts by HostLanguage().
CString ByLanguage(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified);

// Whether bytes read whole are a settings text the pages can take back:
// no NUL or other control character (a tab aside) outside UTF-16, and every
// line blank, a "[section]" line, a "key=value" line or a comment (";" or
// "#" first). The text decoded goes to text.
bool IsSettingsText(const std::string& bytes, CString& text);

// A settings file of "[section]" and "key=value" lines, held whole.
class CSettingsText {
public:
    // Reads at most 64 KiB. False when the file cannot be read or holds a
    // NUL where text should be: the file is damaged and kept as it is.
    bool Load(const CString& path);
    // The value of key in section as the line holds it, cut to maxChars
    // characters (249: what a 250-character buffer holds; -1: whole);
    // false when there is none.
    static constexpr int kBufferChars = 249;
    bool Read(const CString& section, const CString& key, CString& out, int maxChars = kBufferChars) const;

private:
    CString m_text;
};

// Before a page rewrites its settings file: a damaged file stays until the
// user has changed the page (false: write nothing); then a copy of it is
// kept beside as "<file>.bak" and it counts as sound again.
// When the copy cannot be made while the old file is still there (a folder
// or a link in the copy's place, a full disk), the file is left as it is,
// false, and the status line says so.
bool MayRewriteSettings(const CString& path, bool& damaged, bool changed);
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
    // What the page holds right after loading, as it would write it.
    void Loaded(const CString& state) { m_state = state; }
    // A change the user made that the state does not show.
    void Changed() { m_changed = true; }
    // Whether the page may write the file now that it holds state.
    bool MayRewrite(const CString& path, const CString& state);

private:
    bool m_damaged = false;
    bool m_changed = false;
    CString m_state;
};
