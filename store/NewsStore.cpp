/*
 * Keeps news headlines in memory by day key, merges each day with its archive file, asks the
 * session for newer headlines and hands each headline to the field watchers of its day. List
 * replies mark archived days dirty and rewrite them on the entry with endFlag 'Y'; pushed
 * headlines are appended at once. Each archive use stamps its day in the stamp file, and the
 * constructor deletes archives whose stamp is older than kKeepSeconds. Watcher lists carry a walk
 * counter so listeners may watch or unwatch during delivery, and TrimDays drops clean, unwatched
 * days past kMaxDays.
 */
#include "store/NewsStore.h"

#include "net/WireRecord.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "store/FieldWatcher.h"
#include "store/NewsContext.h"
#include "store/NewsSession.h"
#include "store/PageListener.h"
#include "store/StoreFiles.h"

#include <cstring>

namespace {

// Adding this fixed UTC+8 offset before dividing by 86400 turns UTC seconds into Hong Kong dates.
constexpr std::int64_t kHongKongOffset = 8 * 3600;
// Times the day keys can hold: 1970 to the end of 9999, Hong Kong time.
constexpr std::int64_t kLatestTime = 253402300799LL - 8 * 3600;
// Caps the bytes read from one section of the group name file.
constexpr std::size_t kMaxGroupSectionBytes = 64u << 10;
const wchar_t* const kStampFile = L"NewsHdrRef.txt";
// Width of the search text column; with the 26 columns before it and one blank after it, the
// headline starts at column 128.
constexpr std::size_t kSearchWidth = 101;
constexpr std::size_t kHeadlineColumn = 128;

// C++ division truncates toward zero; this rounds down instead, e.g. FloorDiv(-1, 86400) is -1,
// not 0, so a negative time maps to the previous date.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Times outside this range are dropped on input and rejected when parsed back from an archive.
bool ValidTime(std::int64_t t) { return t >= 0 && t <= kLatestTime; }

// One line per item: control characters (a CR or LF above all) would break
// the one-line-per-item archive, so they become blanks.
std::wstring Clean(const CString& s) {
    std::wstring r = s.str();
    for (wchar_t& c : r)
        if (c < 0x20 || c == 0x7F) c = L' ';
    return r;
}

// Unlike Clean, this also blanks non-ASCII bytes, so the one-column kind and language fields stay
// a single character and ParseArchiveLine reads them back as they were.
wchar_t CleanChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) return L' ';
    return static_cast<wchar_t>(u);
}

// The language letter goes to the conversion, so headline and search texts are decoded by their
// own language; callers pass 'E' for the code.
CString DecodeWire(const char* s, std::size_t max, char language) {
    return ServerTextToCString(s, max, language);
}

// An empty view is rejected, so a line too short to hold a column fails the check.
bool AllDigits(std::wstring_view s) {
    if (s.empty()) return false;
    for (wchar_t c : s)
        if (c < L'0' || c > L'9') return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Watchers of one day: walked by index so that a listener may watch or
// unwatch while headlines are being delivered.

CNewsStore::Watchers::~Watchers() {
    // Deletes detached watchers too, since Sweep may not have run yet.
    for (CFieldWatcher* w : list) delete w;
}

// Counts only watchers that are not detached; the store bound, TrimDays and GetWatcherCount go by
// this count.
int CNewsStore::Watchers::Live() const {
    int n = 0;
    for (CFieldWatcher* w : list) n += w->IsDetached() ? 0 : 1;
    return n;
}

// Compacts the list in place, keeping order and deleting detached watchers; callers run it only
// once no walk is in progress.
void CNewsStore::Watchers::Sweep() {
    std::size_t j = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->IsDetached()) delete list[i];
        else list[j++] = list[i];
    }
    list.resize(j);
    dirty = false;
}

// ---------------------------------------------------------------------------
// Keys, names and lines

CString CNewsStore::MakeDayKey(std::int64_t time, char language) {
    int y, m, d;
    // E.g. time 57600 (16:00 UTC on 1 January 1970) plus 28800 is 86400, day 1, so the key is
    // "19700102E" for English.
    CivilFromDays(FloorDiv(time + kHongKongOffset, 86400), y, m, d);
    CString key;
    // Any language letter other than 'E' gives 'C'.
    key.Format(L"%04d%02d%02d%c", y, m, d, language == 'E' ? L'E' : L'C');
    return key;
}

DWORD CNewsStore::DayNumberOf(const CString& key) {
    // Only nine characters ending in 'E' or 'C' pass.
    if (key.GetLength() != 9 || (key[8] != L'E' && key[8] != L'C')) return 0;
    std::wstring_view digits(key.GetString(), 8);
    if (!AllDigits(digits)) return 0;
    DWORD n = 0;
    for (wchar_t c : digits) n = n * 10 + static_cast<DWORD>(c - L'0');
    const int m = static_cast<int>(n / 100 % 100), d = static_cast<int>(n % 100);
    // Checks year from 1970, month 1 to 12 and day 1 to 31; e.g. "20240131E" gives 20240131 and
    // "19691231E" gives 0.
    if (n / 10000 < 1970 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    return n;
}

CString CNewsStore::ArchiveName(DWORD dayNumber, wchar_t letter) {
    CString name;
    // E.g. 20240131 and L'E' give "20240131E.ar".
    name.Format(L"%lu%c.ar", static_cast<unsigned long>(dayNumber), letter);
    return name;
}

std::int64_t CNewsStore::HongKongMidnight(const CString& key) {
    // A malformed key gives 0 rather than a time.
    DWORD n = DayNumberOf(key);
    if (!n) return 0;
    // The day count times 86400, less the offset, is the first second MakeDayKey maps into this
    // date, e.g. "19700102E" gives 86400 − 28800 = 57600.
    return DaysFromCivil(static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100), static_cast<int>(n % 100)) * 86400 -
           kHongKongOffset;
}

// A day has an archive while it ended less than the keeping time ago and
// starts no more than a day after the program clock.
bool CNewsStore::IsArchivedDay(const CString& key) const {
    if (!DayNumberOf(key)) return false;
    const std::int64_t start = HongKongMidnight(key), now = m_context->GetTime();
    // With now exactly eight days after the day's start, start + 86400 equals now − 604800 and the
    // day is no longer archived.
    return start + 86400 > now - kKeepSeconds && start <= now + 86400;
}

// Columns: 0-9 time, 11-13 group, 15 kind, 17 language, 19-24 code (right
// aligned), 26-126 search text, 128 on headline. Written as UTF-8 and read
// back by character, so Chinese text keeps the columns.
std::string CNewsStore::FormatArchiveLine(const CNewsItem& item) {
    CString head;
    // The head is 19 characters; group modulo 1000 keeps it to three digits.
    head.Format(L"%010lld %03d %c %c ", static_cast<long long>(item.m_time), static_cast<int>(item.m_group % 1000),
                CleanChar(item.m_kind), CleanChar(item.m_language));
    std::wstring line = head.str();
    std::wstring code = Clean(item.m_code);
    // The code is cut to six and right aligned, e.g. "AB1" becomes "   AB1".
    if (code.size() > 6) code.resize(6);
    line.append(6 - code.size(), L' ');
    line += code;
    line += L' ';
    std::wstring search = Clean(item.m_searchText);
    if (search.size() > kSearchWidth) search.resize(kSearchWidth);
    // Cutting and then padding makes the search text exactly 101 characters, so the headline
    // always starts at column 128.
    search.resize(kSearchWidth, L' ');
    line += search;
    line += L' ';
    line += Clean(item.m_headline);
    line += L'\n';
    return StoreFiles::ToUtf8(line);
}

bool CNewsStore::ParseArchiveLine(std::string_view bytes, CNewsItem& item) {
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
    // A line of another version in 8-bit text is cut by byte columns and its
    // texts decoded afterwards; UTF-8 lines by character columns.
    // A line cut inside its last character (a write that stopped short) is
    // still UTF-8: the broken tail is dropped rather than the whole line
    // being taken for 8-bit text.
    for (std::size_t k = 1; k <= 3 && k <= bytes.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - k]);
        if ((c & 0xC0) == 0x80) continue;
        if (c >= 0xC0 && !StoreFiles::IsUtf8(bytes.substr(bytes.size() - k)) &&
            StoreFiles::IsUtf8(bytes.substr(0, bytes.size() - k)))
            bytes.remove_suffix(k);
        break;
    }
    // The whole line decides: one invalid sequence makes it an 8-bit line.
    const bool utf8 = StoreFiles::IsUtf8(bytes);
    std::wstring line;
    if (utf8) {
        line = StoreFiles::FromUtf8(bytes);
    } else {
        line.reserve(bytes.size());
        // Each byte becomes one character, so byte columns and character columns coincide.
        for (char c : bytes) line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    // The start is clamped to the line length; for an 8-bit line the original bytes are rebuilt
    // and decoded without a language letter.
    auto text = [&](std::size_t from, std::size_t n) -> CString {
        std::wstring_view v = std::wstring_view(line).substr(std::min(from, line.size()), n);
        if (utf8) return CString(v);
        std::string raw;
        for (wchar_t c : v) raw += static_cast<char>(c);
        return ServerTextToCString(raw.data(), raw.size());
    };
    // Lines shorter than 127 characters are rejected; exactly 127 parses with an empty headline.
    if (line.size() < kHeadlineColumn - 1) return false;
    // Blanks must separate time, group, kind, language, code and search text.
    if (line[10] != L' ' || line[14] != L' ' || line[16] != L' ' || line[18] != L' ' || line[25] != L' ')
        return false;
    if (line.size() > kHeadlineColumn - 1 && line[kHeadlineColumn - 1] != L' ') return false;
    std::wstring_view v(line);
    if (!AllDigits(v.substr(0, 10)) || !AllDigits(v.substr(11, 3))) return false;
    std::int64_t t = 0;
    for (wchar_t c : v.substr(0, 10)) t = t * 10 + (c - L'0');
    // Exactly ten digits are read as the time, then checked against the stored range.
    if (!ValidTime(t)) return false;
    item.m_time = t;
    // Three checked digits give a group of 0 to 999.
    item.m_group = static_cast<WORD>((line[11] - L'0') * 100 + (line[12] - L'0') * 10 + (line[13] - L'0'));
    // A non-ASCII kind or language is read as a blank.
    item.m_kind = line[15] < 0x80 ? static_cast<char>(line[15]) : ' ';
    item.m_language = line[17] < 0x80 ? static_cast<char>(line[17]) : ' ';
    item.m_code = text(19, 6);
    // The code is trimmed on both sides because it is stored right aligned.
    item.m_code.Trim(L' ');
    item.m_searchText = text(26, kSearchWidth);
    item.m_searchText.TrimRight(L' ');
    item.m_headline = text(kHeadlineColumn, std::wstring::npos);
    item.m_headline.Trim(L' ');
    return true;
}

// The identity is time, group, language and code, e.g. "1700000000 5 E AB1"; kind and texts are
// not part, so the same story with another headline counts as a duplicate.
std::string CNewsStore::StoryId(const CNewsItem& item) {
    return FormatString("%lld %u %c ", static_cast<long long>(item.m_time), static_cast<unsigned>(item.m_group),
                        item.m_language) +
           StoreFiles::ToUtf8(item.m_code.str());
}

// ---------------------------------------------------------------------------
// Life

CNewsStore::CNewsStore(CNewsContext* context) : m_context(context) {
    // Stamps are read first so that archives of days unused for longer than kKeepSeconds are
    // deleted, and their entries dropped, before anything else runs.
    ReadStamps();
    const std::int64_t now = m_context->GetTime();
    for (auto it = m_stamps.begin(); it != m_stamps.end();) {
        if (static_cast<std::int64_t>(it->second) < now - kKeepSeconds) {
            StoreFiles::Delete(ArchiveName(it->first, L'E'));
            StoreFiles::Delete(ArchiveName(it->first, L'C'));
            it = m_stamps.erase(it);
        } else {
            ++it;
        }
    }
    // Rewrites the stamp file without the dropped days.
    WriteStamps();
    LoadGroupNames();
}

CNewsStore::~CNewsStore() {
    for (auto& [key, list] : m_storyWatchers)
        for (CFieldWatcher* w : list) delete w;
}

void CNewsStore::ReadStamps() {
    std::string bytes;
    // A missing or unreadable file leaves no stamps.
    if (!StoreFiles::ReadAll(kStampFile, bytes, 1u << 20)) return;
    StoreFiles::ForEachLine(bytes, [this](std::string_view l) {
        unsigned long long day = 0, t = 0;
        std::size_t i = 0;
        // Reads at most 12 digits, keeping v far from overflow; larger values then fail the 32-bit
        // check below.
        auto number = [&](unsigned long long& v) {
            while (i < l.size() && l[i] == ' ') ++i;
            std::size_t start = i;
            while (i < l.size() && l[i] >= '0' && l[i] <= '9' && i - start < 12) v = v * 10 + static_cast<unsigned>(l[i++] - '0');
            return i > start;
        };
        if (!number(day) || !number(t)) return;
        CString key;
        // The 'E' key is built only to reuse DayNumberOf's check of the date.
        key.Format(L"%08lluE", day);
        if (day > 0xFFFFFFFFull || t > 0xFFFFFFFFull || DayNumberOf(key) == 0) return;
        m_stamps[static_cast<DWORD>(day)] = static_cast<DWORD>(t);
    });
}

void CNewsStore::WriteStamps() {
    std::string out;
    for (const auto& [day, t] : m_stamps)
        out += FormatString("%lu %lu\n", static_cast<unsigned long>(day), static_cast<unsigned long>(t));
    StoreFiles::WriteAll(kStampFile, out);
}

void CNewsStore::StampDay(DWORD dayNumber, bool onlyIfLater) {
    // The clock is stored as 32 bits.
    const DWORD now = static_cast<DWORD>(m_context->GetTime());
    auto it = m_stamps.find(dayNumber);
    // With onlyIfLater, an existing stamp at or after now is kept and nothing is written.
    if (onlyIfLater && it != m_stamps.end() && now <= it->second) return;
    m_stamps[dayNumber] = now;
    // The whole stamp file is written again on each change.
    WriteStamps();
}

DWORD CNewsStore::GetDayStamp(DWORD dayNumber) const {
    auto it = m_stamps.find(dayNumber);
    return it == m_stamps.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Group names

void CNewsStore::LoadGroupNames() {
    struct {
        const char* section;
        std::map<CString, CString>* map;
    } const parts[] = {{"English", &m_englishGroups}, {"Chinese", &m_chineseGroups}};
    for (const auto& part : parts) {
        std::vector<std::string> lines;
        // A missing file or section leaves that language's names as they were.
        if (!StoreFiles::ReadSection8(L"newsgroupname.txt", part.section, lines, kMaxGroupSectionBytes)) continue;
        for (const std::string& l : lines) {
            std::size_t i = 0;
            while (i < l.size() && l[i] == ' ') ++i;
            long n = 0;
            std::size_t start = i;
            while (i < l.size() && l[i] >= '0' && l[i] <= '9' && n < 100000) n = n * 10 + (l[i++] - '0');
            std::size_t eq = l.find('=');
            // Lines without a leading number or without '=' are skipped.
            if (i == start || eq == std::string::npos) continue;
            std::size_t comma = l.find(',', eq + 1);
            std::string name = l.substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
            // The key is the parsed number's decimal text, so "005" is stored as "5"; the map is
            // not cleared, so a reload only adds or replaces names.
            CString key;
            key.Format(L"%d", static_cast<int>(n));
            (*part.map)[key] = ServerTextToCString(name.data(), name.size());
        }
    }
}

BOOL CNewsStore::ReloadIfOwnFile(const CString& baseName) {
    // Only an exact match of the base name triggers the reload.
    if (baseName != L"newsgroupname.txt") return FALSE;
    LoadGroupNames();
    return TRUE;
}

BOOL CNewsStore::GetGroupName(BOOL english, int group, CString& name) const {
    CString key;
    // The key is the plain decimal text, matching how LoadGroupNames keys its entries.
    key.Format(L"%d", group);
    const auto& map = english ? m_englishGroups : m_chineseGroups;
    auto it = map.find(key);
    if (it == map.end()) return FALSE;
    name = it->second;
    return TRUE;
}

void CNewsStore::SetAlertGroups(const std::vector<WORD>& groups) { m_alertGroups = groups; }

BOOL CNewsStore::IsAlertGroup(WORD group) const {
    // An empty list matches no group.
    for (WORD g : m_alertGroups)
        if (g == group) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Days

CNewsStore::Day& CNewsStore::DayOf(const CString& key) { return m_days[key]; }

CNewsItem* CNewsStore::Insert(Day& day, std::unique_ptr<CNewsItem> item, bool fromServer) {
    // A full day refuses first; a refused item is destroyed with its unique_ptr.
    if (day.items.size() >= kMaxDayItems) return nullptr;
    // Past the store's bound only the days someone watches take more from
    // the server (an archive is always read up to its day's bound).
    if (fromServer && m_itemTotal >= kMaxStoreItems && day.watchers.Live() == 0) return nullptr;
    // The story set rejects an item whose identity the day already holds.
    if (!day.stories.insert(StoryId(*item)).second) return nullptr;
    day.items.push_back(std::move(item));
    // m_itemTotal counts the items of all days; callers that move or erase items subtract them.
    ++m_itemTotal;
    return day.items.back().get();
}

// Merges the archive in front of what the day holds already (headlines
// pushed before anyone watched the day), without duplicates. The history
// asked for later starts after the newest archived headline.
void CNewsStore::LoadArchive(const CString& key, Day& day) {
    // Set before reading, so a day whose archive cannot be read is not read again.
    day.archiveLoaded = true;
    // The history starts at the day's midnight and moves to the newest archived headline.
    std::int64_t history = HongKongMidnight(key);
    const DWORD number = DayNumberOf(key);
    const CString name = ArchiveName(number, key[8]);
    std::string bytes;
    bool opened = StoreFiles::ReadAll(name, bytes, kMaxArchiveBytes);
    // A file that exists but cannot be read is never rewritten, so it is not overwritten with
    // less.
    if (!opened && StoreFiles::Exists(name)) day.archiveUnsafe = true;
    // A file reaching the limit is treated the same way.
    if (opened && bytes.size() >= kMaxArchiveBytes) day.archiveUnsafe = true;
    if (opened) {
        day.archiveBytes = bytes.size();
        // A last line without a line end means the next append must rewrite instead.
        day.archiveOpenLine = !bytes.empty() && bytes.back() != '\n';
        // Every line is written with its line end: a last line without one
        // was cut short and is left to the history request to fetch again.
        const std::size_t end = bytes.find_last_of('\n');
        bytes.resize(end == std::string::npos ? 0 : end + 1);
        // Headlines already held are moved aside and their count removed, so reinserting them
        // counts each once.
        std::vector<std::unique_ptr<CNewsItem>> pushed = std::move(day.items);
        m_itemTotal -= pushed.size();
        day.items.clear();
        day.stories.clear();
        StoreFiles::ForEachLine(bytes, [&](std::string_view l) {
            auto item = std::make_unique<CNewsItem>();
            if (!ParseArchiveLine(l, *item)) return;
            if (item->m_time > history) history = item->m_time;
            // Archive lines go in first, in file order.
            Insert(day, std::move(item), false);
        });
        // Headlines held before come after the archive; those it already holds are dropped as
        // duplicates.
        for (auto& p : pushed) Insert(day, std::move(p), false);
        // Reading an archive counts as using it, so its stamp is renewed.
        StampDay(number, false);
    }
    // historyTime is never lowered.
    if (history > day.historyTime) day.historyTime = history;
}

void CNewsStore::RewriteArchive(const CString& key, Day& day) {
    // Cleared even when nothing is written, so an unsafe day does not stay dirty and block
    // TrimDays.
    day.dirty = false;
    if (day.archiveUnsafe || day.items.empty()) return;
    std::string out;
    out.reserve(day.items.size() * 200);
    for (const auto& item : day.items) {
        const std::string line = FormatArchiveLine(*item);
        // What the next start reads back: the lines that fit below the limit.
        if (out.size() + line.size() >= kMaxArchiveBytes) break;
        out += line;
    }
    // Size and open-line state change only when the write succeeds.
    if (StoreFiles::WriteAll(ArchiveName(DayNumberOf(key), key[8]), out)) {
        day.archiveBytes = out.size();
        day.archiveOpenLine = false;
    }
}

void CNewsStore::AppendToArchive(const CString& key, Day& day, const CNewsItem& item) {
    if (day.archiveUnsafe) return;
    // A line cut short by an earlier write would glue the new line to it:
    // the archive is written anew from what the day holds instead.
    if (day.archiveOpenLine) {
        RewriteArchive(key, day);
        return;
    }
    const std::string line = FormatArchiveLine(item);
    // A line that would bring the file to the limit is not written; the item still stays in
    // memory.
    if (day.archiveBytes + line.size() >= kMaxArchiveBytes) return;
    // archiveBytes follows only successful appends.
    if (StoreFiles::Append(ArchiveName(DayNumberOf(key), key[8]), line)) day.archiveBytes += line.size();
}

void CNewsStore::NotifyWatchers(Day& day, CNewsItem* item) {
    Watchers& w = day.watchers;
    // A counter rather than a flag, so nested walks of the same day sweep only when the outermost
    // ends.
    ++w.walking;
    // Watchers added during the walk are not called for this item.
    const std::size_t n = w.list.size();
    for (std::size_t i = 0; i < n; ++i) {
        CFieldWatcher* x = w.list[i];
        // Detached watchers are skipped; RemoveWatcher only detaches them while a walk runs.
        if (!x->IsDetached() && x->GetListener()) x->GetListener()->OnNewsItem(x->GetRow(), x->GetColumn(), item);
    }
    if (--w.walking == 0 && w.dirty) w.Sweep();
}

void CNewsStore::Watch(const CString& key, CFieldWatcher* watcher) {
    // A malformed key gets no day; the watcher is deleted at once.
    if (DayNumberOf(key) == 0) {
        delete watcher;
        return;
    }
    Day& day = DayOf(key);
    // The archive is loaded whatever the day's age; a missing file leaves the history at midnight.
    if (!day.archiveLoaded) LoadArchive(key, day);
    // requested is set only when a session exists, so a later Watch retries after a connection
    // starts.
    if (!day.requested) {
        if (CNewsSession* s = m_context->GetSession()) {
            day.requested = true;
            // The counter runs 1 to 47 then 0, so the tags cycle through 752 to 798 and 751.
            m_counter = (m_counter + 1) % 48;
            s->SetRequestTag(static_cast<WORD>(kFirstListTag + m_counter));
            const char letter = key[8] == L'E' ? 'E' : 'C';
            // The list asks for headlines after the newest known one, with the time cut to 32
            // bits.
            s->SendNewsListRequest(0, letter, static_cast<LONG>(static_cast<DWORD>(day.historyTime)));
            s->SendNewsRegistration(1, letter == 'E' ? "E000" : "C000");
        }
    }
    // A null watcher only loads and requests the day.
    if (!watcher) {
        TrimDays();
        return;
    }
    // Delivered by index: a listener may watch or unwatch while it is called.
    ++day.watchers.walking;
    const std::size_t n = day.items.size();
    // Bounded by both the count at start and the current size, so items added during delivery are
    // not sent twice.
    for (std::size_t i = 0; i < n && i < day.items.size(); ++i)
        if (watcher->GetListener()) watcher->GetListener()->OnNewsItem(watcher->GetRow(), watcher->GetColumn(), day.items[i].get());
    if (--day.watchers.walking == 0 && day.watchers.dirty) day.watchers.Sweep();
    // The duplicate check comes after delivery, so a duplicate watcher still receives the day's
    // headlines before it is deleted.
    for (CFieldWatcher* x : day.watchers.list) {
        if (!x->IsDetached() && x->Matches(watcher->GetListener(), watcher->GetRow(), watcher->GetColumn())) {
            delete watcher;
            return;
        }
    }
    day.watchers.list.push_back(watcher);
    TrimDays();
}

void CNewsStore::RemoveWatcher(const CString& key, PageListener* listener, unsigned row, unsigned column) {
    auto it = m_days.find(key);
    if (it == m_days.end()) return;
    Watchers& w = it->second.watchers;
    // Only the first live matching watcher is removed.
    for (std::size_t i = 0; i < w.list.size(); ++i) {
        CFieldWatcher* x = w.list[i];
        if (x->IsDetached() || !x->Matches(listener, row, column)) continue;
        // During a walk the watcher is only detached; deleting or erasing it would disturb the
        // indexes of the walk.
        if (w.walking) {
            x->Detach();
            w.dirty = true;
        } else {
            delete x;
            w.list.erase(w.list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

void CNewsStore::RemoveListener(PageListener* listener, unsigned row, unsigned column) {
    for (auto it = m_storyWatchers.begin(); it != m_storyWatchers.end();) {
        auto& list = it->second;
        // The list is scanned whole, so every matching watcher goes.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->Matches(listener, row, column)) {
                delete list[i];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                // At index 0 this wraps to the maximum size_t and the loop's ++i brings it back to
                // 0.
                --i;
            }
        }
        // A story key left with no watchers is removed.
        it = list.empty() ? m_storyWatchers.erase(it) : std::next(it);
    }
}

std::unique_ptr<CNewsItem> CNewsStore::MakeItem(char language, std::int64_t time, WORD group, const CString& code,
                                                char kind, const CString& headline, const CString& searchText,
                                                bool trimCode) const {
    auto item = std::make_unique<CNewsItem>();
    item->m_kind = kind;
    item->m_language = language;
    item->m_time = time;
    item->m_group = group;
    // List entries have their code trimmed on the right; pushed headlines keep it as received.
    item->m_code = code.Left(6);
    if (trimCode) item->m_code.TrimRight(L' ');
    // Headline and search text are cut to 100 characters; the headline loses only leading blanks,
    // the search text blanks on both sides.
    item->m_headline = headline.Left(100);
    item->m_headline.TrimLeft(L' ');
    item->m_searchText = searchText.Left(100);
    item->m_searchText.Trim(L' ');
    return item;
}

void CNewsStore::StoreList(char endFlag, char language, std::int64_t time, WORD group, const CString& code, char kind,
                           const CString& headline, const CString& searchText) {
    // An invalid time or group skips the insertion, but the entry's end flag is still handled.
    if (ValidTime(time) && group <= 999) {
        const CString key = MakeDayKey(time, language);
        // A day outside the archives' life gets no archive: its headlines
        // reach the pages that watch it and stay in memory only.
        const bool archived = IsArchivedDay(key);
        Day& day = DayOf(key);
        // A list may reach into a day not loaded yet; merge its archive first
        // so the rewrite below cannot drop what was archived.
        if (archived && !day.archiveLoaded) LoadArchive(key, day);
        // The history time rises even when Insert refuses the item.
        if (time > day.historyTime) day.historyTime = time;
        if (CNewsItem* item = Insert(day, MakeItem(language, time, group, code, kind, headline, searchText, true), true)) {
            // Only days within the archives' life are marked for the rewrite.
            if (archived) day.dirty = true;
            NotifyWatchers(day, item);
        }
    }
    if (endFlag != 'Y') {
        TrimDays();
        return;
    }
    // The last entry ends the reply: archive every day it filled.
    for (auto& [key, day] : m_days) {
        if (!day.dirty) continue;
        RewriteArchive(key, day);
        // Renews the stamp only if the clock has moved past it.
        StampDay(DayNumberOf(key), true);
    }
    TrimDays();
}

void CNewsStore::TrimDays() {
    // Each pass removes one day until the count is at most kMaxDays.
    while (m_days.size() > kMaxDays) {
        auto victim = m_days.end();
        bool victimOutside = false;
        for (auto it = m_days.begin(); it != m_days.end(); ++it) {
            const Day& d = it->second;
            // Dirty, walked or watched days are never chosen.
            if (d.dirty || d.watchers.walking || d.watchers.Live() > 0) continue;
            const bool outside = !IsArchivedDay(it->first);
            // Days outside the archives' life are chosen first, then the lowest day number; on a
            // tie the first found stays chosen.
            if (victim == m_days.end() || (outside && !victimOutside) ||
                (outside == victimOutside && DayNumberOf(it->first) < DayNumberOf(victim->first))) {
                victim = it;
                victimOutside = outside;
            }
        }
        // With no candidate the store stays over kMaxDays until a later call.
        if (victim == m_days.end()) return;
        // The total drops by the removed day's items.
        m_itemTotal -= victim->second.items.size();
        m_days.erase(victim);
    }
}

void CNewsStore::AddItem(char endFlag, char language, std::int64_t time, WORD group, const CString& code, char kind,
                         const CString& headline, const CString& searchText) {
    (void)endFlag;  // always 'Y' for a pushed headline
    // A pushed headline with an invalid time or group is dropped whole.
    if (!ValidTime(time) || group > 999) return;
    const CString key = MakeDayKey(time, language);
    const bool archived = IsArchivedDay(key);
    Day& day = DayOf(key);
    // The archive is merged first, so that a headline it holds is not
    // appended twice and the day's bound counts what it holds.
    if (archived && !day.archiveLoaded) LoadArchive(key, day);
    CNewsItem* item = Insert(day, MakeItem(language, time, group, code, kind, headline, searchText, false), true);
    // A duplicate or refused headline plays no sound and reaches no watcher.
    if (!item) return;
    const int lang = m_context->GetLanguage();
    // 'E' headlines match language setting 1; other headlines match 0 or 2.
    const bool matches = language == 'E' ? lang == 1 : (lang == 0 || lang == 2);
    // The sound needs NewAlert on, the group in the alert list and a matching language.
    if (m_context->IsNewAlertOn() && IsAlertGroup(group) && matches) m_context->PlaySound(L"Notify");
    NotifyWatchers(day, item);
    // Every new headline of a day within the archives' life goes to its
    // archive, whether or not the day's history was asked for.
    if (archived) {
        // Appended right after delivery, and the day is stamped if the clock has moved past its
        // stamp.
        AppendToArchive(key, day, *item);
        StampDay(DayNumberOf(key), true);
    }
    TrimDays();
}

void CNewsStore::StoreList(const WireNews& e) {
    // The code is decoded with 'E'; headline and search text with the entry's own language.
    StoreList(e.endFlag, e.lang, static_cast<std::int64_t>(e.time), e.group, DecodeWire(e.code, sizeof(e.code), 'E'),
              e.kind, DecodeWire(e.headline, sizeof(e.headline), e.lang), DecodeWire(e.search, sizeof(e.search), e.lang));
}

void CNewsStore::AddItem(const WireNews& e) {
    // A pushed record always counts as a complete entry.
    AddItem('Y', e.lang, static_cast<std::int64_t>(e.time), e.group, DecodeWire(e.code, sizeof(e.code), 'E'), e.kind,
            DecodeWire(e.headline, sizeof(e.headline), e.lang), DecodeWire(e.search, sizeof(e.search), e.lang));
}

void CNewsStore::RequestStory(const CString& key, const CString& code, char language, std::int64_t time, WORD group,
                              CFieldWatcher* watcher) {
    // The watcher is deleted even when no session exists.
    delete watcher;
    CNewsSession* s = m_context->GetSession();
    if (!s) return;
    char buf[251] = {};
    // The code is converted to the ANSI code page and at most 250 bytes are kept.
    std::string bytes = WideToMultiByte(CP_ACP, code.GetString(), static_cast<std::size_t>(code.GetLength()));
    std::memcpy(buf, bytes.data(), std::min<std::size_t>(bytes.size(), 250));
    char six[7] = {};
    // Only the first six bytes are sent, NUL-terminated; a shorter code is padded with zero bytes.
    std::memcpy(six, buf, 6);
    // The time is cut to 32 bits as in the list request.
    s->SendNewsBodyRequest(language, static_cast<LONG>(static_cast<DWORD>(time)), group, six);
}

void CNewsStore::RequestStory(const CNewsItem& item) {
    // Calls the full form with an empty key and no watcher.
    RequestStory(CString(), item.m_code, item.m_language, item.m_time, item.m_group);
}

// ---------------------------------------------------------------------------
// Inspection

int CNewsStore::GetItemCount(const CString& key) const {
    auto it = m_days.find(key);
    return it == m_days.end() ? 0 : static_cast<int>(it->second.items.size());
}

const CNewsItem* CNewsStore::GetItem(const CString& key, int i) const {
    auto it = m_days.find(key);
    if (it == m_days.end() || i < 0 || i >= static_cast<int>(it->second.items.size())) return nullptr;
    return it->second.items[static_cast<std::size_t>(i)].get();
}

int CNewsStore::GetWatcherCount(const CString& key) const {
    auto it = m_days.find(key);
    // Counts only watchers that are not detached.
    return it == m_days.end() ? 0 : it->second.watchers.Live();
}

int CNewsStore::GetStoryWatcherCount() const {
    int n = 0;
    // Sums the watchers of every story key.
    for (const auto& [k, l] : m_storyWatchers) n += static_cast<int>(l.size());
    return n;
}
