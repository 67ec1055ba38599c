/*
 * Maps 16-bit broker numbers to Chinese and English names read from two text files, with one map
 * per language. Load reads each file whole, up to 1 MiB, and passes every line to that language's
 * parser. Both parsers turn a number, or a short run such as "1234/6", into consecutive numbers
 * through ParseRun and EnterRun, and later lines overwrite earlier names. GetBrokerName then looks
 * a number up and pads the name to a fixed width, falling back to the number itself when it is
 * unknown.
 */
#include "store/BrokerNameTable.h"

#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "store/StoreFiles.h"

namespace {

constexpr std::size_t kMaxFileBytes = 1u << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view NextWord(std::string_view& rest) {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest.size() && !IsBlank(rest[n])) ++n;
    std::string_view w = rest.substr(0, n);
    rest.remove_prefix(n);
    return w;
}

// A broker number or a run "1234/6": digits, optionally '/' and one digit.
// Gives the first number and the count; false for anything else.
bool ParseRun(std::string_view s, unsigned& first, int& count) {
    std::size_t i = 0;
    unsigned v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
        // A value above 0xFFFF cannot be a WORD key, so the whole text is rejected instead of
        // being truncated.
        if (v > 0xFFFF) return false;
        ++i;
    }
    if (i == 0) return false;
    first = v;
    if (i == s.size()) {
        count = 1;
        return true;
    }
    if (s[i] != '/' || i + 2 != s.size() || s[i + 1] < '0' || s[i + 1] > '9') return false;
    // The run ends at the number whose last digit follows the '/'. For "1234/6", first is 1234 and
    // count is 6 - 4 + 1 = 3, covering 1234 to 1236. A count of zero or less makes EnterRun enter
    // nothing.
    count = (s[i + 1] - '0') - static_cast<int>(v % 10) + 1;
    return true;
}

CString Pad(const CString& s, int width) {
    CString r(s);
    if (r.GetLength() < width) r += CString(L' ', width - r.GetLength());
    return r;
}

}  // namespace

CBrokerNameTable::CBrokerNameTable() = default;
CBrokerNameTable::~CBrokerNameTable() = default;

void CBrokerNameTable::EnterRun(NameMap& map, std::string_view numberText, const CString& name) {
    unsigned first = 0;
    int count = 0;
    if (!ParseRun(numberText, first, count)) return;
    // The bound keeps a run from wrapping past 0xFFFF; a number already present takes the new
    // name.
    for (int k = 0; k < count && first + static_cast<unsigned>(k) <= 0xFFFF; ++k)
        map[static_cast<WORD>(first + static_cast<unsigned>(k))] = name;
}

// Split into words as "%s %s %s": three or more words name the first two
// numbers (or runs) with the third word; two words name the first with the
// second.
void CBrokerNameTable::ParseChineseLine(std::string_view line) {
    std::string_view rest = Trim(line);
    if (rest.empty()) return;
    const std::string_view first = NextWord(rest);
    const std::string_view second = NextWord(rest);
    const std::string_view third = NextWord(rest);
    if (second.empty()) return;
    // With only two words, the second is the name and only the first number is entered. "100 200
    // ABC" names both 100 and 200 ABC. Words after the third are ignored, so a name cannot contain
    // blanks.
    const std::string_view nameText = third.empty() ? second : third;
    // The Chinese file holds Big5 names whatever the language setting.
    CString name = ServerTextToCString(nameText.data(), nameText.size());
    EnterRun(m_chinese, first, name);
    if (!third.empty()) EnterRun(m_chinese, second, name);
}

// Fixed columns: 0-5 a number or run, 9-14 another, the name from 18.
void CBrokerNameTable::ParseEnglishLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // A line of 18 characters or fewer has no name column; this length check also guarantees that
    // line[9] exists below.
    if (Trim(line).empty() || line.size() <= 18) return;
    std::string_view nameText = Trim(line.substr(18));
    if (nameText.empty()) return;
    CString name = ServerTextToCString(nameText.data(), nameText.size());
    // A blank in column 0 or 9 means that column holds no number.
    if (line[0] != ' ') EnterRun(m_english, Trim(line.substr(0, 6)), name);
    if (line[9] != ' ') EnterRun(m_english, Trim(line.substr(9, 6)), name);
}

void CBrokerNameTable::Load() {
    std::string bytes;
    if (StoreFiles::ReadAll(L"Broker_C.Txt", bytes, kMaxFileBytes)) {
        StoreFiles::ForEachLine(bytes, [this](std::string_view l) { ParseChineseLine(l); });
        // The time is recorded only after a successful read, so a missing file keeps its earlier
        // time as well as its names.
        m_chineseTime = static_cast<DWORD>(StoreFiles::ModifiedTime(L"Broker_C.Txt"));
    }
    if (StoreFiles::ReadAll(L"Broker_E.Txt", bytes, kMaxFileBytes)) {
        StoreFiles::ForEachLine(bytes, [this](std::string_view l) { ParseEnglishLine(l); });
        m_englishTime = static_cast<DWORD>(StoreFiles::ModifiedTime(L"Broker_E.Txt"));
    }
}

BOOL CBrokerNameTable::ReloadIfOwnFile(const CString& baseName) {
    // Returns FALSE for any other name without touching either map.
    if (baseName != L"Broker_C.Txt" && baseName != L"Broker_E.Txt") return FALSE;
    Load();
    return TRUE;
}

CString CBrokerNameTable::GetBrokerName(WORD number, int language) const {
    CString r;
    if (language == 1) {
        auto it = m_english.find(number);
        if (it == m_english.end()) {
            // An unknown English number becomes its decimal text plus 15 blanks; 512 gives "512"
            // and 15 blanks, 18 characters in all.
            r.Format(L"%hu               ", number);
            return r;
        }
        // Known English names are cut to 19 and then padded to 19, so they are exactly 19
        // characters wide.
        return Pad(it->second.Left(19), 19);
    }
    auto it = m_chinese.find(number);
    if (it == m_chinese.end()) {
        r.Format(L"%hu    ", number);
        return r;
    }
    // Chinese names are padded to 8 but never cut, so a longer name keeps its full length.
    return Pad(it->second, 8);
}

int CBrokerNameTable::GetCount(int language) const {
    // Any language other than 1 counts the Chinese map, matching the choice made in GetBrokerName.
    return static_cast<int>(language == 1 ? m_english.size() : m_chinese.size());
}
