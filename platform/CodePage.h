// Code pages. Wide text is Unicode; 8-bit text is in the ANSI code page,
// which follows the Language setting: Big5 (950) for languages 0 and 1,
// GBK/GB2312 (936) for language 2. Bytes that do not convert become U+FFFD.
#pragma once

#include "platform/Types.h"

#include <string>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_BIG5 = 950;
constexpr UINT CP_GB2312 = 936;
constexpr UINT CP_UTF8 = 65001;

// The current ANSI code page (950 or 936).
UINT GetACP();
void SetACP(UINT codePage);
// The ANSI code page of a Language setting value (0, 1: 950; 2: 936).
UINT CodePageForLanguage(int language);

// Converts with an explicit code page (CP_ACP means the current one).
std::wstring MultiByteToWide(UINT codePage, const char* s, std::size_t n);
std::string WideToMultiByte(UINT codePage, const wchar_t* s, std::size_t n);

// Big5 bytes (the server's own code page) as wide text, whatever the ANSI
// code page: a lead byte and its trail byte are one character; a byte that
// starts no character, a lead byte without a trail byte and a pair that
// names no character each become one U+FFFD, and the byte after a lone lead
// byte is read anew. Reads exactly n bytes.
std::wstring Big5ToWide(const char* s, std::size_t n);

inline std::wstring AnsiToWide(const char* s, std::size_t n) { return MultiByteToWide(CP_ACP, s, n); }
inline std::string WideToAnsi(const wchar_t* s, std::size_t n) { return WideToMultiByte(CP_ACP, s, n); }

// UTF-8 without iconv (paths and the program's own text files).
// Appends the UTF-8 form of n wide characters to out (no other allocation).
void AppendUtf8(std::string& out, const wchar_t* s, std::size_t n);
std::string WideToUtf8(const wchar_t* s, std::size_t n);
inline std::string WideToUtf8(const std::wstring& s) { return WideToUtf8(s.data(), s.size()); }
// Decodes strict UTF-8; false (out cleared) when the bytes are not UTF-8.
bool Utf8ToWide(const char* s, std::size_t n, std::wstring& out);
// Whether the bytes are strict UTF-8 (the rule Utf8ToWide applies); no copy.
bool IsUtf8(const char* s, std::size_t n);
// Decodes UTF-8, invalid bytes becoming U+FFFD.
std::wstring Utf8ToWideLossy(const char* s, std::size_t n);
