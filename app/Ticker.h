// The ticker band along the bottom of the main view: up to 20 entries from
// "ticker.conf", each a symbol with a few live fields or a news slot, shown
// one at a time and moved on every few seconds. Symbol entries subscribe
// their security record and watch their fields in the real-time store; news
// slots take today's headlines round-robin from the news store. The stores
// call it back through a small listener it owns.
#pragma once

#include "app/TickerItem.h"
#include "platform/CString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CDC;
class CNewsItem;
class PageListener;

class CTicker {
public:
    static constexpr int kEntries = 20;
    static constexpr int kPeriod = 3;  // seconds; a rotation is due when later than that
    // Largest "ticker.conf" read (its entries, with room to spare); a
    // larger file is refused and left as it is.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024;

    CTicker();
    virtual ~CTicker();
    CTicker(const CTicker&) = delete;
    CTicker& operator=(const CTicker&) = delete;

    // Rebuilds the entries from "ticker.conf" (a missing file changes
    // nothing) and the news group filter from "NEWS"/"GroupList".
    void Load();
    // The same from the lines of such a file (tests, the setting dialog).
    void LoadLines(const std::vector<CString>& lines);
    // Watches today's headlines and subscribes every symbol entry.
    void Start();
    // Lets go of the headlines, the security requests and every field.
    void Stop();
    // Moves to the next entry once the period has passed (once a second).
    void Rotate();
    // Draws the shown entry into the band's rectangle of the target.
    void Paint(CDC* dc, int left, int top, int right, int bottom);
    // Asks for the story of the headline shown (a double tap on the band).
    void OpenNewsStory();

    // The stores' calls (row = entry, column = position in its field list).
    void OnFieldValue(unsigned row, unsigned column, int field, const CString& value);
    void OnRecord(unsigned row);
    void OnNewsItem(const CNewsItem* item);

    // The label of a field number in a language (empty: none).
    static CString FieldLabel(int field, int language);
    // The news day the ticker watches now: the device's local date and 'E'
    // (English) or 'C'.
    static CString TodayKey();
    // A symbol as the stores file it (without the wire's padding).
    static CString StoreSymbol(const CString& symbol);

    // Inspection and test controls.
    const CTickerItem& GetItem(int i) const { return m_items[i]; }
    int GetCurrentIndex() const { return m_current; }
    void SetCurrentIndex(int i) { m_current = i; }
    int GetNewsSlotCount() const { return m_newsSlots; }
    int HasNews() const { return m_hasNews; }
    const std::vector<int>& GetGroupFilter() const { return m_groupFilter; }
    std::int64_t GetNextRotation() const { return m_nextRotation; }
    PageListener* GetListener() const;
    const CString& GetWatchedKey() const { return m_watchedKey; }

private:
    class Listener;
    void AddEntry(const CString& symbol, const std::vector<int>& fields);
    bool IsSubscribable(const CString& symbol) const;

    std::unique_ptr<Listener> m_listener;
    int m_current = 0;
    int m_period = kPeriod;
    std::int64_t m_nextRotation = 0;
    int m_newsSlots = 0;
    int m_lastNewsSlot = -1;
    int m_hasNews = 0;
    std::vector<int> m_groupFilter;
    CTickerItem m_items[kEntries];
    CString m_watchedKey;  // the day watched since Start (empty: none)
};
