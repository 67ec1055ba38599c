// CDateTimeCtrl: a date (or time) shown in a format, with up/down buttons
// on the right. A tap picks the field (day, month, year, ...); the buttons
// and the Up/Down keys step it, Left/Right move between fields. Every change
// the user makes is reported with DTN_DATETIMECHANGE.
//
// Formats use the framework's letters: d dd ddd dddd, M MM MMM MMMM, y yy
// yyyy, h hh H HH, m mm, s ss, t tt, 'quoted text'. Without a format the
// control shows "dd/MM/yyyy" (DTS_LONGDATEFORMAT: "dddd, dd MMMM yyyy";
// DTS_TIMEFORMAT: "HH:mm:ss").
#pragma once

#include "platform/Time.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Wnd.h"

constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
constexpr UINT DTM_SETFORMAT = DTM_FIRST + 50;

constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;
constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;

constexpr UINT DTN_FIRST = static_cast<UINT>(0u - 760u);
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST + 1;

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags;
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD GetTime(SYSTEMTIME* st) const {
        return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(st)));
    }
    DWORD GetTime(CTime& t) const;
    BOOL SetTime(const SYSTEMTIME* st) {
        return SendMessage(DTM_SETSYSTEMTIME, st ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(st)) != 0;
    }
    BOOL SetTime(const CTime* t);
    BOOL SetTime(const CTime& t) { return SetTime(&t); }
    BOOL SetFormat(LPCTSTR format) { return SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format)) != 0; }
};

void RegisterDateTimeCtrlClass();

// The text of a time in one of the control's formats (also for tests).
CString FormatDateTime(const SYSTEMTIME& st, const CString& format);
