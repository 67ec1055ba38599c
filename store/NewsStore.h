// The news headlines of the session, by day and language. Each day is kept
// in an archive file in the data folder ("%luE.ar" / "%luC.ar" of the day
// number), so a day already seen shows at once and only newer headlines are
// asked for; "NewsHdrRef.txt" stamps when each day was last used and days
// unused for seven days are deleted when a store is created. Consumers
// watch a day key ("%04d%02d%02d%c": the Hong Kong date and 'E' or 'C')
// and get every headline of the day through PageListener::OnNewsItem.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"
#include "store/NewsItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFieldWatcher;
class CNewsContext;
class PageListener;
struct WireNews;

class CNewsStore {
public:
    static constexpr std::int64_t kKeepSeconds = 604800;  // seven days
    // The days one store holds at most: past it the oldest day nobody
    // watches goes (days outside the archives' life first).
    static constexpr std::size_t kMaxDays = 32;
    // The headlines one day (one key) holds at most, in memory and in its
    // archive; further headlines of a full day are dropped. Together with
    // kMaxArchiveBytes this bounds a flood.
    static constexpr std::size_t kMaxDayItems = 20000;
    // The headlines all days hold together, past which only watched days
    // take more from the server.
    static constexpr std::size_t kMaxStoreItems = 2 * kMaxDayItems;
    // An archive is read back only while it is smaller than this; it is
    // never written past it.
    static constexpr std::size_t kMaxArchiveBytes = 16u << 20;
    static constexpr WORD kFirstListTag = 751;

    explicit CNewsStore(CNewsContext* context);
    virtual ~CNewsStore();
    CNewsStore(const CNewsStore&) = delete;
    CNewsStore& operator=(const CNewsStore&) = delete;

    // Delivers the day's headlines to the watcher and keeps it (the store
    // owns it from now on; a duplicate is delivered to and deleted). The
    // first watch of a day in this store loads its archive and asks the
    // server for the headlines after the newest one.
    void Watch(const CString& dayKey, CFieldWatcher* watcher);
    // Removes and deletes the first matching watcher of the day; the day's
    // headlines stay.
    void RemoveWatcher(const CString& dayKey, PageListener* listener, unsigned row, unsigned column);
    // Removes and deletes every matching story watcher.
    void RemoveListener(PageListener* listener, unsigned row, unsigned column);

    // One headline of a news list reply ("DQRR"); endFlag 'Y' on the last.
    void StoreList(char endFlag, char language, std::int64_t time, WORD group, const CString& code, char kind,
                   const CString& headline, const CString& searchText);
    // One headline pushed by the server ("DUP" 'N').
    void AddItem(char endFlag, char language, std::int64_t time, WORD group, const CString& code, char kind,
                 const CString& headline, const CString& searchText);
    // The same from the session's parsed records (8-bit texts: 'S' in
    // GB2312, others in Big5).
    void StoreList(const WireNews& entry);
    void AddItem(const WireNews& entry);

    // Asks for a story's text ("RQRM") under the session's current tag. The
    // story reaches the story dialog through the session's dispatch; the
    // watcher a caller hands over is not needed for that and is deleted.
    void RequestStory(const CString& key, const CString& code, char language, std::int64_t time, WORD group,
                      CFieldWatcher* watcher = nullptr);
    // The same for a listed headline (its code, language, time and group).
    void RequestStory(const CNewsItem& item);

    // (Re)reads "newsgroupname.txt"; entries are added or replaced.
    void LoadGroupNames();
    // The download hook: reloads the group names for "newsgroupname.txt".
    BOOL ReloadIfOwnFile(const CString& baseName);
    // The group's name by its decimal text; false when unnamed.
    BOOL GetGroupName(BOOL english, int group, CString& name) const;
    const std::map<CString, CString>& GetEnglishGroupNames() const { return m_englishGroups; }
    const std::map<CString, CString>& GetChineseGroupNames() const { return m_chineseGroups; }

    // Groups whose new headlines play "Notify" when NewAlert is on; with the
    // list empty no sound plays.
    void SetAlertGroups(const std::vector<WORD>& groups);
    BOOL IsAlertGroup(WORD group) const;

    // The day key of a headline time: its Hong Kong date (UTC+8) and 'E' for
    // English, 'C' for any other letter.
    static CString MakeDayKey(std::int64_t time, char language);
    // The day number (yyyymmdd) of a well-formed key, else 0.
    static DWORD DayNumberOf(const CString& dayKey);
    // The archive file name of a day number and letter ("%luE.ar").
    static CString ArchiveName(DWORD dayNumber, wchar_t letter);
    // 00:00 Hong Kong time of the key's date, in seconds since 1970 UTC.
    static std::int64_t HongKongMidnight(const CString& dayKey);
    // Whether the key's day lies within the archives' life by the program
    // clock: it ended less than seven days ago and starts at most a day
    // ahead. Headlines of other days are delivered but never archived.
    bool IsArchivedDay(const CString& dayKey) const;

    // One archive line and its parse (for the store and its tests).
    static std::string FormatArchiveLine(const CNewsItem& item);
    static bool ParseArchiveLine(std::string_view line, CNewsItem& item);

    // Inspection.
    int GetItemCount(const CString& dayKey) const;
    const CNewsItem* GetItem(const CString& dayKey, int i) const;
    int GetWatcherCount(const CString& dayKey) const;
    int GetStoryWatcherCount() const;
    bool HasDayStamp(DWORD dayNumber) const { return m_stamps.count(dayNumber) != 0; }
    DWORD GetDayStamp(DWORD dayNumber) const;
    int GetRequestCounter() const { return m_counter; }
    std::size_t GetDayCount() const { return m_days.size(); }
    std::size_t GetItemTotal() const { return m_itemTotal; }

private:
    struct Watchers {
        std::vector<CFieldWatcher*> list;
        int walking = 0;
        bool dirty = false;
        ~Watchers();
        int Live() const;
        void Sweep();
    };
    struct Day {
        std::vector<std::unique_ptr<CNewsItem>> items;
        std::set<std::string> stories;   // identities of the items, against duplicates
        bool archiveLoaded = false;      // the archive has been merged in
        bool requested = false;          // the server was asked for its history
        bool archiveUnsafe = false;      // unreadable or oversized: never rewritten
        bool archiveOpenLine = false;    // its last line was cut short (no line end)
        std::size_t archiveBytes = 0;    // the archive's size as written or read
        bool dirty = false;              // list entries not yet archived
        std::int64_t historyTime = 0;    // newest headline of the known history
        Watchers watchers;
    };

    static std::string StoryId(const CNewsItem& item);
    Day& DayOf(const CString& key);
    void LoadArchive(const CString& key, Day& day);
    // Appends the item unless the day holds the story already or is full
    // (or, for an item from the server, the store is full and nobody
    // watches the day).
    CNewsItem* Insert(Day& day, std::unique_ptr<CNewsItem> item, bool fromServer);
    // Appends one item's line to the day's archive while it stays readable.
    void AppendToArchive(const CString& key, Day& day, const CNewsItem& item);
    void NotifyWatchers(Day& day, CNewsItem* item);
    void RewriteArchive(const CString& key, Day& day);
    // Drops days past kMaxDays: only days nobody watches and with nothing
    // waiting to be archived.
    void TrimDays();
    void StampDay(DWORD dayNumber, bool onlyIfLater);
    void WriteStamps();
    void ReadStamps();
    std::unique_ptr<CNewsItem> MakeItem(char language, std::int64_t time, WORD group, const CString& code, char kind,
                                        const CString& headline, const CString& searchText, bool trimCode) const;

    CNewsContext* m_context;
    int m_counter = 0;
    std::size_t m_itemTotal = 0;  // items of every day
    std::unordered_map<CString, Day> m_days;
    std::map<CString, std::vector<CFieldWatcher*>> m_storyWatchers;
    std::map<DWORD, DWORD> m_stamps;
    std::vector<WORD> m_alertGroups;
    std::map<CString, CString> m_englishGroups;
    std::map<CString, CString> m_chineseGroups;
};
