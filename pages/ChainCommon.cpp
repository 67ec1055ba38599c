/*
 * Provides helpers shared by several pages. Futures and option codes end in a month letter and a
 * year digit, and the helpers build, read and step those two characters. It also picks texts by
 * language, draws labels scaled from design units and decodes list-file bytes. The rest are small
 * parsers that turn settings and volume texts into 32-bit numbers. All the functions are free and
 * keep no state between calls.
 */
#include "pages/ChainCommon.h"

#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/UiStyle.h"
#include "store/RealTimeStore.h"

#include <cwchar>

int FuturesMonthIndex(wchar_t letter) {
    for (int i = 0; i < 12; ++i)
        if (kFuturesMonthCodes[i] == letter) return i;
    return -1;
}

// A month outside 0..11 is taken as January. A negative year keeps a positive digit, e.g. -3 gives
// 7.
CString FuturesContractCode(const CString& root, int year, int month) {
    CString code = root;
    if (month < 0 || month > 11) month = 0;
    int digit = year % 10;
    if (digit < 0) digit += 10;
    code += kFuturesMonthCodes[month];
    code += static_cast<wchar_t>(L'0' + digit);
    return code;
}

CString CurrentFuturesContract(const CString& root) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    // SYSTEMTIME months run 1..12, so the minus one gives the 0..11 index.
    return FuturesContractCode(root, st.wYear, st.wMonth - 1);
}

namespace {

// One month on (step 1) or back (step -1) from the month letter of index m:
// past December or before January the year digit moves too (9 and 0 wrap;
// a year character that is not a digit stays).
void StepMonthCode(wchar_t& letter, wchar_t& digit, int m, int step) {
    int next = m + step;
    // Adding 12 before the modulo keeps -1 at December: e.g. m 0 with step -1 gives "Z", and m 11
    // with step 1 gives "F".
    letter = kFuturesMonthCodes[(next + 12) % 12];
    if (next >= 0 && next <= 11) return;
    if (digit < L'0' || digit > L'9') return;
    // E.g. year '9' going forward becomes '0', and '0' going back becomes '9'.
    digit = static_cast<wchar_t>(L'0' + (digit - L'0' + step + 10) % 10);
}

}  // namespace

CString NextFuturesContract(const CString& code) {
    CString c = code;
    c.TrimRight(L" ");
    int n = c.GetLength();
    if (n < 2) return c;
    // letter and digit refer into c's own buffer, so writing them edits the returned copy, e.g.
    // "HSIZ9 " becomes "HSIF0".
    std::wstring& s = c.str();
    wchar_t& letter = s[static_cast<size_t>(n - 2)];
    wchar_t& digit = s[static_cast<size_t>(n - 1)];
    int m = FuturesMonthIndex(letter);
    if (m < 0)
        letter = L'F';
    else
        StepMonthCode(letter, digit, m, 1);
    return c;
}

bool StepOptionMonth(CString& code, int step) {
    CString c = code;
    c.Trim(L" ");
    int n = c.GetLength();
    if (n <= 3) return false;
    std::wstring& s = c.str();
    wchar_t& letter = s[static_cast<size_t>(n - 2)];
    wchar_t& digit = s[static_cast<size_t>(n - 1)];
    int m = FuturesMonthIndex(letter);
    if (m < 0) return false;
    StepMonthCode(letter, digit, m, step > 0 ? 1 : -1);
    // code is written back only on success, and then in its trimmed form.
    code = c;
    return true;
}

CString ByLang(int language, const wchar_t* english, const wchar_t* traditional) {
    if (language == 1) return CString(english);
    if (language == 2) return ConvertBig5ToGb(CString(traditional));
    return CString(traditional);
}

CString RefusedSymbolText(int language, int reason, const CString& code) {
    CString text;
    if (language == 1) {
        const wchar_t* f = reason == 1   ? L"Symbol (%s) is not available to you."
                           : reason == 2 ? L"Symbol (%s) is not found."
                                         : L"Problem accessing symbol (%s).";
        text.Format(f, code.GetString());
    } else {
        // Every language other than 1 gets the Traditional text, with no conversion for 2.
        const wchar_t* f = reason == 1   ? L" 閣下未訂購此市場--代號(%s)"
                           : reason == 2 ? L" 沒有此代號 (%s)"
                                         : L" 輸送代號 (%s) 時發生問題";
        text.Format(f, code.GetString());
    }
    return text;
}

CRect ScaleRect(int left, int top, int right, int bottom) {
    return CRect(ScaleX(left), ScaleY(top), ScaleX(right), ScaleY(bottom));
}

void DrawLabel(CDC* dc, const RECT& designRect, const CString& text, int height, int width, COLORREF color,
               UINT alignment, bool bold) {
    if (!dc) return;
    CFont font;
    font.CreateFont(ScaleY(height), ScaleX(width), 0, 0, bold ? 500 : 100, 0, 0, 0, 0, 0, 0, 0,
                    VARIABLE_PITCH | FF_SWISS, L"Arial");
    CFont* old = dc->SelectObject(&font);
    COLORREF oldColor = dc->SetTextColor(color);
    int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect r = ScaleRect(designRect.left, designRect.top, designRect.right, designRect.bottom);
    // A name wider than its place (a contract's, in the strip) shows every
    // character, narrowed; one that fits draws as it is.
    CFont narrow;
    ui::NarrowToFit(*dc, text.GetString(), text.GetLength(), dc->GetTextExtent(text).cx, r.Width(), narrow);
    dc->DrawText(text, &r, alignment | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(&font);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
    dc->SelectObject(old);
}

// A leading byte-order mark is skipped only for the UTF-8 attempt. When that fails, all the bytes
// go to ServerTextToCString.
CString DecodeListFileText(const std::string& bytes) {
    std::wstring w;
    std::size_t skip = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (Utf8ToWide(bytes.data() + skip, bytes.size() - skip, w)) return CString(w.c_str());
    return ServerTextToCString(bytes.data(), bytes.size());
}

CString RequestRecordItem(CRealTimeStore& rt, long id) {
    rt.AddRecordItems(id, 1);
    CString key;
    // E.g. id 1234 gives "#000001234".
    key.Format(L"#%09.9ld", id);
    return key;
}

COLORREF ReadColour32(const CString& text) {
    CString t = text;
    t.Trim();
    int i = 0;
    const int n = t.GetLength();
    bool negative = false;
    // Reading stops at the first non-digit, so "12px" reads as 12 and "-1" as the pattern
    // 0xFFFFFFFF. An overflow gives 0xFFFFFFFF whatever the sign.
    if (i < n && (t[i] == L'-' || t[i] == L'+')) negative = t[i++] == L'-';
    unsigned long long v = 0;
    for (; i < n && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        v = v * 10 + static_cast<unsigned>(t[i] - L'0');
        if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    const auto bits = static_cast<std::uint32_t>(v);
    return negative ? static_cast<COLORREF>(0u - bits) : static_cast<COLORREF>(bits);
}

unsigned long ParseCount(const CString& text) {
    CString t = text;
    t.Remove(L',');
    t.Trim(L" ");
    unsigned long long v = 0;
    int i = 0;
    int n = t.GetLength();
    // Only "+" is accepted as a sign: "-5" stops at once and gives 0; "1,234,567" gives 1234567.
    if (i < n && t[i] == L'+') ++i;
    for (; i < n && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        v = v * 10 + static_cast<unsigned>(t[i] - L'0');
        if (v > 0xFFFFFFFFull) return 0xFFFFFFFFul;
    }
    return static_cast<unsigned long>(v);
}
