// What the monitor, alert and portfolio pages share about a row of the
// list that shows one symbol: the symbol made into the stores' key, the
// security subscription, watching and unwatching a field of the row
// through the right store (the quote store for options, the real-time
// store for everything else), the refusal texts, and the number texts the
// lists show.
//
// One object per page, holding the page's listener. Every store call
// checks that the application is connected and the store exists, so a
// page can call these at any time.
#pragma once

#include "platform/CString.h"
#include "store/StoreContext.h"

#include <vector>

class CSecurity;
class PageListener;

class CRowSubscriber {
public:
    explicit CRowSubscriber(PageListener* listener) : m_listener(listener) {}
    CRowSubscriber(const CRowSubscriber&) = delete;
    CRowSubscriber& operator=(const CRowSubscriber&) = delete;

    // The stores' key of a typed symbol: cut to 10 characters, upper case,
    // without blanks around it (the stores file codes without the wire's
    // padding). Empty when the symbol is all blanks.
    static CString Key(const CString& symbol);
    // A typed symbol as the list shows and stores it: trimmed, upper case.
    static CString Clean(const CString& symbol);

    // Asks the security store for the symbol's record under (row, 0); the
    // answer comes to the listener's OnRecord. False when nothing was asked
    // (not connected, no store, a blank symbol).
    bool Subscribe(int row, const CString& symbol) const;
    // Drops the page's unanswered security requests.
    void CancelPending() const;

    // The record of a symbol the security store holds, or null.
    static CSecurity* Lookup(const CString& symbol);
    // What a row does when its record arrives: the record when it is
    // available; null when there is none, or when it was refused (the
    // refusal then goes on the status line).
    static CSecurity* AvailableRecord(const CString& symbol);
    // The derived fields (128..255) the symbol's record lets the page
    // watch: for options those of the quote store's offered codes, for any
    // other type those of the symbol's field set.
    static std::vector<int> OfferedDerived(const CString& key, const CSecurity& record);
    static bool IsOption(const CSecurity& record);
    // Opens the quote page the symbol's record names, else "QUOTE.FPG";
    // nothing without a host, a symbol or a record.
    static void OpenQuotePage(const CString& symbol);

    // Watches field for (row, tag) through the store the record's type
    // chooses; derived fields only when offered, file fields (256 and up)
    // registered first (not for options). False when nothing was watched.
    bool Watch(const CString& symbol, int field, int row, int tag) const;
    // Drops that watch (nothing when the record is unknown).
    void Unwatch(const CString& symbol, int field, int row, int tag) const;

    // The refusal of a record (reason 1 not available, 2 not found, other
    // a problem), in the language; and the same put on the status line.
    static CString RefusalText(int reason, const CString& symbol, int language);
    static void ReportRefusal(const CSecurity& record, const CString& symbol);

    // Whether a delivered value belongs to the row's symbol now (a value of
    // a symbol the row no longer shows is dropped).
    static bool SameSymbol(const CString& delivered, const CString& rowSymbol);

    PageListener* GetListener() const { return m_listener; }

private:
    PageListener* m_listener;
};

// Number texts of the lists.
namespace listtext {
// The monitor's rule: a value without "," made of digits and "." only gets
// a "," before every group of three integer digits; anything else is shown
// as received, trimmed.
CString GroupDigits(const CString& value);
// The same into out, reusing its room.
void GroupDigits(const CString& value, CString& out);
// The portfolio's rule: a text with "," or with any character other than
// digits, "." and "-" stays; otherwise "," goes between the groups of
// three integer digits ("-1234.50" -> "-1,234.50").
CString FormatThousands(const CString& text);
// A volume as typed: the number at its start ("," skipped, decimals read),
// times 1000 when the text holds "K" or "k" and times 1,000,000 when it
// holds "M" or "m" ("2k" 2,000, "5 m" 5,000,000). 0 without digits there.
double ParseVolume(const CString& text);
// True when the text holds at least one decimal digit (a limit or price
// without one means nothing).
bool HasDigit(const CString& text);
}  // namespace listtext

// Field names for the lists: the names of the derived fields and of the
// monitor item set through the page host, in the host's language.
class CListFieldNames : public CStoreContext {
public:
    CListFieldNames();
    int GetLanguage() override;
    CString ConvertBig5ToGb(const CString& text) override;
    bool GetMonitorItemText(int field, int which, CString& out) override;
    int GetMonitorItemNumber(int k) override;

    // The field's name in the host's language ("" when it has none).
    static CString Name(int field);
    // Every field a monitor column may show: 128..209 without 143, then the
    // monitor item set's numbers (ascending, those outside 128..255).
    static std::vector<int> MonitorFields();

private:
    std::vector<int> m_items;
};
