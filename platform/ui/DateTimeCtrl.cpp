/*
 * Shows a date or time as text in a chosen format and lets the user edit it one field at a time. A
 * format string is split into pieces, and each piece is rendered from the stored SYSTEMTIME when
 * painting or measuring. The per-window DateState is created the first time any message arrives
 * and holds the time, the empty flag, the pieces and the index of the selected field. Clicks and
 * keys choose a field or step it through Step. Every step made by the user sends
 * DTN_DATETIMECHANGE to the parent, but DTM_SETSYSTEMTIME does not.
 */
#include "platform/ui/DateTimeCtrl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// Literal pieces are drawn as they are. DayName is computed from the date, so it is shown but
// never selected or stepped.
enum class Field { Literal, Day, Month, Year, Hour, Minute, Second, AmPm, DayName };

struct Piece {
    Field field;
    std::wstring token;  // the format letters, or the literal text
};

// Splits a format into runs of the same letter, so "dd/MM" gives Day "dd", Literal "/", Month
// "MM". Letters without a meaning are merged into the neighbouring literal text. An unterminated
// quote takes the rest of the string as literal text.
std::vector<Piece> Parse(const std::wstring& f) {
    std::vector<Piece> out;
    auto literal = [&](wchar_t c) {
        if (out.empty() || out.back().field != Field::Literal) out.push_back({Field::Literal, L""});
        out.back().token += c;
    };
    for (std::size_t i = 0; i < f.size();) {
        wchar_t c = f[i];
        // Text between quotes is copied as literal. An empty pair gives one quote character. When
        // the closing quote is missing, i passes the end and the loop stops.
        if (c == L'\'') {
            std::size_t j = i + 1;
            for (; j < f.size() && f[j] != L'\''; ++j) literal(f[j]);
            if (j == i + 1 && j < f.size()) literal(L'\'');  // '' is a quote
            i = j + 1;
            continue;
        }
        std::size_t j = i;
        while (j < f.size() && f[j] == c) ++j;
        std::wstring run = f.substr(i, j - i);
        Field field = Field::Literal;
        switch (c) {
        // A run of three or more d letters names the weekday. One or two letters give the day
        // number.
        case L'd': field = run.size() >= 3 ? Field::DayName : Field::Day; break;
        case L'M': field = Field::Month; break;
        case L'y': field = Field::Year; break;
        case L'h':
        case L'H': field = Field::Hour; break;
        case L'm': field = Field::Minute; break;
        case L's': field = Field::Second; break;
        case L't': field = Field::AmPm; break;
        default: break;
        }
        if (field == Field::Literal) {
            for (wchar_t ch : run) literal(ch);
        } else {
            out.push_back({field, run});
        }
        i = j;
    }
    return out;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is clamped before indexing, so an out-of-range month reads January or December
    // instead of past the table.
    return m == 2 && IsLeap(y) ? 29 : d[std::clamp(m, 1, 12) - 1];
}
// 0 = Sunday (Sakamoto's method).
int DayOfWeek(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool ValidTime(const SYSTEMTIME& st) {
    // Every field is checked, including the day against its month's length. This rejects a date
    // such as 2023-02-29 while still accepting 2024-02-29.
    return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysIn(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60;
}

std::wstring Num(int v, int width) {
    std::wstring s = std::to_wstring(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), L'0');
    return s;
}

// The token length selects the form. For March with "M" the result is "3", with "MM" it is "03",
// with "MMM" it is "Mar", and with "MMMM" or longer it is "March". Month and day names are always
// English.
std::wstring Render(const Piece& p, const SYSTEMTIME& st) {
    static const wchar_t* months[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                      L"July",    L"August",   L"September", L"October", L"November", L"December"};
    static const wchar_t* days[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
    int n = static_cast<int>(p.token.size());
    switch (p.field) {
    case Field::Literal: return p.token;
    case Field::Day: return Num(st.wDay, n >= 2 ? 2 : 1);
    case Field::DayName: {
        std::wstring d = days[DayOfWeek(st.wYear, st.wMonth, st.wDay)];
        return n == 3 ? d.substr(0, 3) : d;
    }
    case Field::Month:
        if (n >= 4) return months[st.wMonth - 1];
        if (n == 3) return std::wstring(months[st.wMonth - 1]).substr(0, 3);
        return Num(st.wMonth, n);
    case Field::Year:
        // For 2024, "yy" gives "24" and "y" also gives "24", because only the minimum width
        // differs. For 2005, "y" gives "5". Three or more letters give four digits.
        if (n <= 2) return Num(st.wYear % 100, n == 1 ? 1 : 2);
        return Num(st.wYear, 4);
    case Field::Hour: {
        int h = st.wHour;
        // Only lowercase h uses the 12-hour clock. Hour 0 becomes 12, and hour 13 becomes 1.
        if (p.token[0] == L'h') h = h % 12 == 0 ? 12 : h % 12;
        return Num(h, n >= 2 ? 2 : 1);
    }
    case Field::Minute: return Num(st.wMinute, n >= 2 ? 2 : 1);
    case Field::Second: return Num(st.wSecond, n >= 2 ? 2 : 1);
    case Field::AmPm: return n == 1 ? (st.wHour < 12 ? L"A" : L"P") : (st.wHour < 12 ? L"AM" : L"PM");
    }
    return std::wstring();
}

// The state is owned by the window record through its extra pointer and lives as long as the
// record does.
struct DateState : WndExtra {
    SYSTEMTIME st{};
    bool none = false;  // DTS_SHOWNONE with no date
    std::wstring format;
    std::vector<Piece> pieces;
    // The value is -1 until a field is chosen. DTM_SETFORMAT resets it, because the old index
    // would point into the previous list of pieces.
    int field = -1;  // index into pieces of the chosen field
};

std::wstring DefaultFormat(DWORD style) {
    // DTS_TIMEFORMAT (0x0009) shares bit 0x0001 with DTS_UPDOWN, so both bits must be present.
    // Testing any one of them would make an up/down style count as a time style.
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return L"HH:mm:ss";
    if (style & DTS_LONGDATEFORMAT) return L"dddd, dd MMMM yyyy";
    return L"dd/MM/yyyy";
}

// Returns nullptr only for a window without a record. On first use it fills the state with the
// current local time and the default format for the window's style.
DateState* State(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    if (!r->extra) {
        auto s = std::make_unique<DateState>();
        GetLocalTime(&s->st);
        s->st.wMilliseconds = 0;
        s->format = DefaultFormat(r->style);
        s->pieces = Parse(s->format);
        r->extra = std::move(s);
    }
    return dynamic_cast<DateState*>(r->extra.get());
}

// These are the fields that can be selected and stepped.
bool Editable(Field f) { return f != Field::Literal && f != Field::DayName; }

// Returns -1 when the format has only literals and day names, for example "dddd". Callers then
// leave the selection empty.
int FirstField(const DateState& s) {
    for (int i = 0; i < static_cast<int>(s.pieces.size()); ++i)
        if (Editable(s.pieces[i].field)) return i;
    return -1;
}

int ButtonWidth() { return ui::Px(16); }

// The text is drawn and hit-tested in the client area minus the button column on the right and a
// small margin on each side.
CRect TextArea(HWND h) {
    CRect c;
    ::GetClientRect(h, &c);
    c.right -= ButtonWidth();
    c.DeflateRect(ui::Px(3), 0);
    return c;
}

// Steps a field by delta, wrapping inside its range; the day is kept valid.
void Step(SYSTEMTIME& st, Field f, int delta) {
    // Uses a modulo that is kept non-negative. For example, wrap(0, 1, 31) computes (-1 % 31 + 31)
    // % 31 = 30, then adds 1 to give 31. So stepping day 1 down gives the last day of the month.
    auto wrap = [](int v, int lo, int hi) { return lo + ((v - lo) % (hi - lo + 1) + (hi - lo + 1)) % (hi - lo + 1); };
    switch (f) {
    case Field::Day: st.wDay = static_cast<WORD>(wrap(st.wDay + delta, 1, DaysIn(st.wYear, st.wMonth))); break;
    case Field::Month: st.wMonth = static_cast<WORD>(wrap(st.wMonth + delta, 1, 12)); break;
    // The year stops at the ends of its range instead of wrapping.
    case Field::Year: st.wYear = static_cast<WORD>(std::clamp(st.wYear + delta, 1753, 9999)); break;
    case Field::Hour: st.wHour = static_cast<WORD>(wrap(st.wHour + delta, 0, 23)); break;
    // The AM/PM field ignores delta and flips the hour by twelve. Hour 9 becomes 21, and 21
    // becomes 9.
    case Field::AmPm: st.wHour = static_cast<WORD>((st.wHour + 12) % 24); break;
    case Field::Minute: st.wMinute = static_cast<WORD>(wrap(st.wMinute + delta, 0, 59)); break;
    case Field::Second: st.wSecond = static_cast<WORD>(wrap(st.wSecond + delta, 0, 59)); break;
    default: return;
    }
    // After a month or year change the day is pulled into range. For example, January 31 stepped
    // up one month becomes February 28 or 29.
    st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysIn(st.wYear, st.wMonth)));
    st.wDayOfWeek = static_cast<WORD>(DayOfWeek(st.wYear, st.wMonth, st.wDay));
}

// The flags report GDT_NONE while the control is empty. The time sent is then whatever st last
// held.
void NotifyChange(HWND h) {
    DateState* s = State(h);
    if (!s) return;
    NMDATETIMECHANGE nm{};
    nm.dwFlags = s->none ? GDT_NONE : GDT_VALID;
    nm.st = s->st;
    ctl::Notify(h, &nm.nmhdr, DTN_DATETIMECHANGE);
}

// Any step clears the empty state, so the first Up press on an empty control shows the stored time
// moved by one. With no field selected yet, the first editable field is used.
void UserStep(HWND h, int delta) {
    DateState* s = State(h);
    if (!s || s->pieces.empty()) return;
    if (s->field < 0) s->field = FirstField(*s);
    if (s->field < 0) return;
    s->none = false;
    Step(s->st, s->pieces[s->field].field, delta);
    ::InvalidateRect(h, nullptr, FALSE);
    NotifyChange(h);
}

// Paints the whole client area itself, so background erasing is turned off.
void Paint(HWND h, DateState& s) {
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(h, &ps);
    if (dc) {
        CRect c;
        ::GetClientRect(h, &c);
        bool enabled = ::IsWindowEnabled(h) != FALSE;
        dc->FillSolidRect(&c, enabled ? ui::kWindow : ui::kFace);
        ui::Frame(*dc, c, ui::kFrame);
        CFont* old = dc->SelectObject(ctl::Font(h));
        CRect tr = TextArea(h);
        TEXTMETRIC tm{};
        dc->GetTextMetrics(&tm);
        // The text is centred vertically using the font height.
        int y = tr.top + (tr.Height() - tm.tmHeight) / 2;
        int x = tr.left;
        bool focused = ::GetFocus() == h;
        dc->SetBkMode(TRANSPARENT);
        // The clip keeps long text out of the button column. Restoring the DC removes the clip
        // before the buttons are drawn over the full client rectangle.
        int saved = dc->SaveDC();
        dc->IntersectClipRect(&tr);
        for (int i = 0; i < static_cast<int>(s.pieces.size()); ++i) {
            // When the control is empty, each field is shown as "--" while the separators stay.
            std::wstring text = s.none ? (s.pieces[i].field == Field::Literal ? s.pieces[i].token : L"--")
                                       : Render(s.pieces[i], s.st);
            int w = dc->GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
            // The selection is highlighted only while the control has focus.
            bool hl = focused && i == s.field;
            if (hl) dc->FillSolidRect(x, y, w, tm.tmHeight, ui::kHighlight);
            dc->SetTextColor(hl ? ui::kHighlightText : enabled ? ui::kText : ui::kGrayText);
            dc->TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
            x += w;
        }
        dc->RestoreDC(saved);
        dc->SelectObject(old);
        CDC& whole = *dc;
        // The button column is split into an upper half and a lower half. The hit test in DateProc
        // uses the same split.
        CRect up(c.right - ButtonWidth(), c.top, c.right, c.top + c.Height() / 2);
        CRect down(up.left, up.bottom, c.right, c.bottom);
        for (const CRect* r : {&up, &down}) {
            whole.FillSolidRect(r, ui::kFace);
            ui::Frame(whole, *r, ui::kShadow);
        }
        ui::Arrow(whole, up, 0, enabled ? ui::kText : ui::kGrayText);
        ui::Arrow(whole, down, 1, enabled ? ui::kText : ui::kGrayText);
    }
    EndPaint(h, &ps);
}

// The field under x, measured with the control's font.
int FieldAt(HWND h, const DateState& s, int px) {
    CDC dc;
    dc.SelectObject(ctl::Font(h));
    // Widths are measured exactly as Paint lays them out, so a tap lines up with the drawn text.
    int x = TextArea(h).left, best = -1;
    for (int i = 0; i < static_cast<int>(s.pieces.size()); ++i) {
        std::wstring text = Render(s.pieces[i], s.st);
        int w = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
        if (Editable(s.pieces[i].field)) {
            // Keeps the last field that starts at or left of px. A tap on the "/" after "dd" keeps
            // the day, and a tap past the end keeps the last field. A tap left of all fields picks
            // the first editable field.
            if (best < 0 || px >= x) best = i;  // the last field starting left of the tap
            if (px < x + w) break;
        }
        x += w;
    }
    return best;
}

// This is the window procedure for the class. A message for a window without a record returns 0
// before anything else runs.
LRESULT DateProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    DateState* s = State(h);
    if (!s) return 0;
    switch (msg) {
    case DTM_GETSYSTEMTIME: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lp);
        // A null output pointer gives GDT_ERROR. An empty control returns GDT_NONE without writing
        // *out.
        if (!out) return static_cast<LRESULT>(static_cast<int>(GDT_ERROR));
        if (s->none) return GDT_NONE;
        *out = s->st;
        return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
        if (wp == GDT_NONE) {
            // Clearing the value is refused unless the window has DTS_SHOWNONE. In that case the
            // stored time stays as it was.
            if (!(::GetWindowLong(h, GWL_STYLE) & DTS_SHOWNONE)) return FALSE;
            s->none = true;
        } else {
            auto* in = reinterpret_cast<const SYSTEMTIME*>(lp);
            if (!in || !ValidTime(*in)) return FALSE;  // an impossible date is refused, as the control did
            s->st = *in;
            s->st.wMilliseconds = 0;
            s->st.wDayOfWeek = static_cast<WORD>(DayOfWeek(s->st.wYear, s->st.wMonth, s->st.wDay));
            s->none = false;
        }
        ::InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case DTM_SETFORMAT: {
        auto* f = reinterpret_cast<LPCTSTR>(lp);
        // A null or empty format restores the default format for the current style.
        s->format = f && *f ? f : DefaultFormat(static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE)));
        s->pieces = Parse(s->format);
        s->field = -1;
        ::InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        ::SetFocus(h);
        // SetFocus runs the focus handlers first, so the state is looked up again. If the window
        // no longer has a record, the click is dropped.
        if (!(s = State(h))) return 0;
        CRect c;
        ::GetClientRect(h, &c);
        CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        // A click in the button column steps the selected field: +1 in the top half and -1 in the
        // bottom half. Anywhere else the click only selects a field.
        if (pt.x >= c.right - ButtonWidth()) {
            UserStep(h, pt.y < c.top + c.Height() / 2 ? 1 : -1);
        } else {
            int f = FieldAt(h, *s, pt.x);
            if (f >= 0) s->field = f;
            ::InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int n = static_cast<int>(s->pieces.size());
        // Walks at most n pieces in the given direction, wrapping at the ends, and stops on an
        // editable one. For "dd/MM/yyyy", pressing Right on the year moves to the day.
        auto move = [&](int dir) {
            int i = s->field < 0 ? FirstField(*s) : s->field;
            for (int k = 0; k < n && i >= 0; ++k) {
                i = (i + dir + n) % n;
                if (Editable(s->pieces[i].field)) break;
            }
            s->field = i;
            ::InvalidateRect(h, nullptr, FALSE);
        };
        switch (wp) {
        case VK_UP: UserStep(h, 1); break;
        case VK_DOWN: UserStep(h, -1); break;
        case VK_LEFT: move(-1); break;
        case VK_RIGHT: move(1); break;
        default: break;
        }
        return 0;
    }
    // Only arrow keys are requested. Tab, Enter and Escape are therefore still handled by the
    // dialog's key processing.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
        if (s->field < 0) s->field = FirstField(*s);
        ::InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS: ::InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_ENABLE: ::InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_PAINT: Paint(h, *s); return 0;
    // Returning 1 skips erasing, because Paint fills the whole area itself.
    case WM_ERASEBKGND: return 1;
    default: return ::DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

// Returns an empty string for an invalid time, so a bad day or month never reaches the name
// tables.
CString FormatDateTime(const SYSTEMTIME& st, const CString& format) {
    std::wstring out;
    SYSTEMTIME t = st;
    if (!ValidTime(t)) return CString();
    for (const Piece& p : Parse(format.str())) out += Render(p, t);
    return CString(out);
}

void RegisterDateTimeCtrlClass() {
    static bool done = false;
    // The class is registered again if it has gone from the class table, even after an earlier
    // call.
    if (done && FindWindowClass(DATETIMEPICK_CLASS)) return;
    done = true;
    WndClassInfo info;
    info.proc = DateProc;
    info.makeWrapper = [] { return new CDateTimeCtrl; };
    info.background = ui::kWindow;
    info.eraseBackground = false;
    RegisterWindowClass(DATETIMEPICK_CLASS, info);
}

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    RegisterDateTimeCtrlClass();
    return CWnd::Create(DATETIMEPICK_CLASS, nullptr, style, rect, parent, id);
}

// t is written only when the result is GDT_VALID. For GDT_NONE and GDT_ERROR it keeps its old
// value.
DWORD CDateTimeCtrl::GetTime(CTime& t) const {
    SYSTEMTIME st{};
    DWORD r = GetTime(&st);
    if (r == GDT_VALID) t = CTime(st);
    return r;
}

BOOL CDateTimeCtrl::SetTime(const CTime* t) {
    // A null CTime clears the control, which succeeds only with DTS_SHOWNONE.
    if (!t) return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    SYSTEMTIME st{};
    if (!t->GetAsSystemTime(st)) return FALSE;
    return SetTime(&st);
}
