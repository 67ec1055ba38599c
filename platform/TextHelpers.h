// Text, file and code-page helpers every part of the program uses: the
// settings-file reader and writer, number parsing and price formatting, the
// status line, the platform text sent at logon and the Big5/GB2312
// conversion through the two tables of the resources.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Settings text files: "[section]" lines and "key=value" lines. Sections and
// keys compare exactly (with regard to case). A file larger than
// kMaxTextFileBytes (platform/TextFile.h), or one that is not a regular
// file, is neither read nor replaced.

// The value of key in section, at most count - 1 characters into buffer
// (terminated). Returns the number of characters the value took on its line,
// the line end included when there is one; 0 when not found (the buffer is
// then left as the caller prepared it).
int GetIniString(LPCTSTR section, LPCTSTR key, wchar_t* buffer, int count, LPCTSTR path);
int GetIniInt(LPCTSTR section, LPCTSTR key, int defaultValue, LPCTSTR path);
// Puts "key=value" right after the section's header line, dropping the old
// entry of that exact key; appends the section when it is missing. The file
// is replaced whole through a temporary and a rename, never half written.
// Returns 1 written, 0 failed: the file exists but cannot be read (or is not
// text), or the new file cannot be written; the old file is then untouched.
int WriteIniString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR path);
// What WriteIniString makes of a file's text: every line ended by "\n",
// "key=value" right after each header line of the section, the old entries
// of key in it dropped, the section appended when there is none. One walk.
std::wstring PutIniEntry(std::wstring_view text, std::wstring_view section, std::wstring_view key,
                         std::wstring_view value);
// The lines of an 8-bit section, each with its terminating zero and one more
// zero after the last, into buffer of size bytes (never past it); "#" lines
// are comments and empty lines are skipped. Returns the total length
// (without the final zero), or -1 when the file or the section is missing.
int GetIniSection8(const char* section, char* buffer, int size, LPCTSTR path);

// ---------------------------------------------------------------------------
// Numbers
// The leading decimal integer (blanks, a sign, digits); 0 when none; held to
// the 32-bit range of a long on the wire.
int WideToInt(LPCTSTR text);
long WideToLong(LPCTSTR text);
// CPriceFormat's readers and formats (platform/PriceFormat.h) as CString.
// Blanks, a sign, digits with "," skipped, "." and decimals, then "K"
// (x 1000) or "M" (x 1,000,000); no digits: 0.
double ParseDecimal(LPCTSTR text);
// v with that many decimals (0..20), halves exact in binary away from zero;
// plus: "+" before positives; commas: "," before
// every third integer digit.
CString FormatFixed(double v, int decimals, bool plus = false, bool commas = false);
CString FormatMidPrice(LPCTSTR a, LPCTSTR b);
CString FormatNetChange(LPCTSTR a, LPCTSTR b);
CString FormatPercentChange(LPCTSTR a, LPCTSTR b);

// ---------------------------------------------------------------------------
// Code pages
// 8-bit text through the ANSI code page; null or empty: an empty text.
CString MultiByteToCString(const char* text);
CString MultiByteToCString(const char* text, std::size_t length);

// The one road from the server's 8-bit text to wide text, whatever the
// Language setting: Big5 (the server's code page), or GB2312 for a text the
// server marks 'S'. The text ends at its first NUL or after length bytes;
// nothing past them is read. Bad Big5 as Big5ToWide (platform/CodePage.h).
// Simplified Chinese is made from the result by ConvertBig5ToGb.
CString ServerTextToCString(const char* text, std::size_t length, char letter = 'C');

// Byte offset of a Big5 code's cell in the Big5-to-GB2312 table, or -1.
int Big5CellIndex(int lead, int trail);
// Byte offset of a GB2312 code's cell in the GB2312-to-Big5 table, or -1.
int GbCellIndex(int lead, int trail);

// The tables: taken from the resources "#133" and "#134" (false when a
// resource is missing or of the wrong size: that table is not loaded).
bool LoadConversionTables();
void UnloadConversionTables();
bool IsBig5ToGbLoaded();
bool IsGbToBig5Loaded();

// The Language setting the converters follow (0, 1, 2). The settings record
// registers its own source; until then the value set here is used.
void SetTextLanguageSource(std::function<int()> source);
void SetTextLanguage(int language);
int GetTextLanguage();

// Traditional to Simplified: only with Language 2 and table "#133" loaded;
// otherwise the text comes back unchanged. A character with no mapping keeps
// its own form. No length limit.
CString ConvertBig5ToGb(const CString& text);
// Simplified to Traditional whenever table "#134" is loaded, whatever the
// language; "〖" becomes " [", "〗" becomes "] " and "香" stays "香".
CString ConvertGbToBig5(const CString& text);

// ---------------------------------------------------------------------------
// The status line
// The rule: an empty text clears; the first text gets ten blanks before it,
// a later one two blanks between.
void ApplyStatusText(CString& statusText, const CString& text);
// Sends a text to the application's status line (the sink it registers);
// without a sink the rule is applied to a status text kept here.
void SetStatusTextSink(std::function<void(const CString&)> sink);
void SetStatusText(const CString& text);
CString GetFallbackStatusText();

// ---------------------------------------------------------------------------
// The platform text of the client identification: the language letter and
// the system kind, "v", major.minor, " ", memory in millions of bytes and
// "M" (e.g. "ELXv5.0 16384M"), cut to fit size bytes. The caller (the
// application) also starts the lost-connection watch at that moment.
void GetPlatformText(char* buffer, std::size_t size);
// The language letter of a LANGID: "C", "J", "E" or "U".
const char* PlatformLanguageLetter(WORD langId);
