// What the alert and portfolio pages share: the language the page host is
// set to with a text chosen by it, and the page's settings file, read whole
// as the user's text and rewritten only when that is safe.
#pragma once

#include "platform/CString.h"


// 1 English, 2 Simplified Chinese, anything else Traditional; 1 without a host.
int HostLanguage();
// English, Traditional and Simplified texts by HostLanguage().
CString ByLanguage(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified);

// A settings file of "[section]" and "key=value" lines, held whole.
class CSettingsText {
public:
    // Reads at most 64 KiB. False when the file cannot be read or holds a
    // NUL where text should be: the file is damaged and kept as it is.
    bool Load(const CString& path);
    // The value of key in section, blanks trimmed and cut to 249 characters
    // (what a 250-character buffer holds); false when there is none.
    bool Read(const CString& section, const CString& key, CString& out) const;

private:
    CString m_text;
};

// Before a page rewrites its settings file: a damaged file stays until the
// user has changed the page (false: write nothing); then a copy of it is
// kept beside as "<file>.bak" and it counts as sound again.
bool MayRewriteSettings(const CString& path, bool& damaged, bool changed);
