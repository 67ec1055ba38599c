// The derived-field update: when base field `code` of one symbol takes a new
// value V (previous value P, change flag F), recompute the derived fields
// 128..255 of that symbol that depend on it. One engine serves the real-time
// store and the quote store; each reaches its items through a
// CDerivedSource, and the quote store's few differences are a switch.
#pragma once

#include "platform/PriceFormat.h"

#include <string_view>

class CSecurity;
class CStoreContext;

class CDerivedSource {
public:
    virtual ~CDerivedSource() = default;
    // "The store has base code X" / "has derived number D".
    virtual bool HasBase(int code) = 0;
    virtual bool HasDerived(int n) = 0;
    // The current texts (empty when there is none). The view stays valid
    // until the next SetDerived of the same number.
    virtual std::wstring_view BaseText(int code) = 0;
    virtual std::wstring_view DerivedText(int n) = 0;
    // Set D to the text and notify; nothing when D does not exist.
    virtual void SetDerived(int n, std::wstring_view text, int flag) = 0;
    // Set D to the current text of derived field `from` (empty when there
    // is none) and notify; nothing when D does not exist.
    virtual void CopyDerived(int n, int from, int flag);
    // The symbol's security record, or null.
    virtual const CSecurity* Security() = 0;
    // Local hour and minute now, and the "TimeZone" hours.
    virtual void GetClock(int& hour, int& minute, int& zoneHours) = 0;

protected:
    // GetClock from a store's context; without one, midnight and zone 8.
    static void ClockOf(CStoreContext* ctx, int& hour, int& minute, int& zoneHours);
};

class CDerivedFields {
public:
    // quoteVariant: the quote store's rules (no 151/152 from the queue
    // volumes, no 209, other reference prices for the settle and close).
    static void Update(CDerivedSource& src, int code, std::wstring_view V, int flag, std::wstring_view P,
                       bool quoteVariant = false);

    // Token k of a text: leading blanks skipped, split at every blank or "/".
    static std::wstring_view Token(std::wstring_view text, int k);
    // Writes one column (1 buy volume, 2 buy count, 3 sell volume, 4 sell
    // count) of a 21-character queue text; volumes in thousands for market 3.
    static void FormatQueueText(std::wstring_view current, std::wstring_view value, int kind, bool market3,
                                CFieldText& out);
};
