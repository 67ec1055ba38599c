// What the futures, option, rank and symbol search pages share: the futures
// month letters and the arithmetic of contract codes, the header label
// routine, the texts of a refused symbol, the choice of a text by the
// Language setting and the request of a quote record item.
#pragma once

#include "platform/CString.h"
#include "platform/ui/DC.h"
#include "platform/ui/Geometry.h"

#include <string>

class CRealTimeStore;

// January to December.
inline constexpr wchar_t kFuturesMonthCodes[] = L"FGHJKMNQUVXZ";

// Index 0..11 of a month letter, -1 for any other character.
int FuturesMonthIndex(wchar_t letter);
// Root + letter of month (0..11) + last digit of year: "HSI", 2010, 11 -> "HSIZ0".
CString FuturesContractCode(const CString& root, int year, int month);
// The contract of the local month of the program's clock.
CString CurrentFuturesContract(const CString& root);
// The month after a contract code (trailing blanks dropped): the last two
// characters are the month letter and the year digit; after "Z" comes "F"
// of the next year digit (9 wraps to 0); a character that is not a month
// letter is followed by "F" (year unchanged). Codes shorter than two
// characters come back as they are.
CString NextFuturesContract(const CString& code);
// "+" (step 1) and "-" (step -1) on an option symbol: the last-but-one
// character is a month letter and the last the year digit. False (code
// unchanged) when the code has 3 characters or less or no month letter there.
bool StepOptionMonth(CString& code, int step);

// Texts by language: 1 English, 2 Simplified Chinese (the Traditional text
// converted), anything else Traditional Chinese.
CString ByLang(int language, const wchar_t* english, const wchar_t* traditional);
// The status-line text of a refused symbol by its reason (1 not available
// to this user, 2 not found, other: a problem).
CString RefusedSymbolText(int language, int reason, const CString& code);

// One text in a rectangle of 96-dpi design units (scaled here): an Arial
// font of the scaled height and width, weight 500 when bold else 100, the
// colour and alignment given (DT_LEFT / DT_RIGHT), single line, vertically
// centred. Font and colour are restored.
void DrawLabel(CDC* dc, const RECT& designRect, const CString& text, int height, int width, COLORREF color,
               UINT alignment, bool bold);

// A rectangle of design units in pixels.
CRect ScaleRect(int left, int top, int right, int bottom);
inline CRect ScaleRect(const RECT& r) { return ScaleRect(r.left, r.top, r.right, r.bottom); }

// Text of a downloaded list file: UTF-8 when it is, else Big5.
CString DecodeListFileText(const std::string& bytes);

// Asks the real-time store for one quote record item by its id and gives
// the key the item's value (field 63) is watched under: "#" and the id in
// nine digits.
CString RequestRecordItem(CRealTimeStore& rt, long id);

// The 32-bit count of a volume text with its "," separators removed (0 when
// it is not a number, held to 0..4294967295).
unsigned long ParseCount(const CString& text);

// A 32-bit colour value as a settings file holds it: decimal, "-1" and the
// like taken as their 32-bit pattern (so -1 is 4294967295), a value beyond
// 32 bits held to 4294967295, no number 0.
COLORREF ReadColour32(const CString& text);
