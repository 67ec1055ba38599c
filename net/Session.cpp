#include "net/Session.h"

#include "net/EnvelopeFramer.h"
#include "net/NetFiles.h"
#include "net/WireCodec.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/Time.h"

#include <algorithm>
#include <cstring>

namespace {

// Seven reference files queried at every logon, in this order.
const char* const kLogonFiles[] = {"Broker_C.Txt",      "Broker_E.Txt",      "TimeTable.conf", "newsgroupname.txt",
                                   "kvsymbols.menu",    "MonitorDBItem.cfg", "kvppc\\Main.rk"};

int FlagOf(char c) {
    switch (c) {
    case 'L': return 0;
    case 'R': return 1;
    case 'U': return 2;
    default: return -1;
    }
}

bool IEquals(const std::string& a, const char* b) { return NetFiles::Lower(a) == NetFiles::Lower(b); }

// A rank sheet: a plain name ending in ".rk" (the menus are told apart first).
bool IsRankSheetName(const std::string& base) {
    std::string l = NetFiles::Lower(base);
    return l.size() > 3 && l.compare(l.size() - 3, 3, ".rk") == 0 && NetFiles::IsPlainName(base);
}

// The largest copy of a downloaded file that is taken: the most its reader
// reads back (a larger copy could never be used), so a server that announces
// up to 4 GiB cannot fill the disk with it.
std::uint64_t MaxDownloadBytes(const std::string& base) {
    constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB;
    const std::string l = NetFiles::Lower(base);
    if (l == "broker_c.txt" || l == "broker_e.txt") return 1 * MiB;                   // the broker-name table
    if (l == "main.rk" || l == "mainsgx.rk" || l == "mainmy.rk" || l == "mainwt.rk") return 64 * KiB;  // rank menus
    if (l == "kvsymbols.menu") return 4 * MiB;                                        // the symbol menu
    if (l.rfind("kvsymbols.", 0) == 0) return 16 * MiB;                               // a market's symbol file
    return kMaxTextFileBytes;  // the calendar, group names, item set, product list, rank sheets
}

std::string WithCrLf(const char* text, std::size_t n) {
    std::string out;
    out.reserve(n + n / 16);
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Shown names from the server: printable ASCII only.
CString Printable(const std::string& s) {
    std::string t;
    for (unsigned char c : s.substr(0, 60)) t += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return CString(t.c_str());
}

}  // namespace

CSession::CSession(WORD tag, CWireCodec* codec, ISessionSink* sink) : CSessionBase(tag, codec), m_pSink(sink) {}

CSession::~CSession() {
    // A copy that never finished is of no use to a later session.
    for (auto& [transfer, d] : m_downloads) DiscardDownload(d);
    m_downloads.clear();
    m_waiting.clear();
    m_inTransfer.clear();
}

void CSession::Status(const CString& text) {
    if (m_pSink) m_pSink->SetStatusText(text);
}

CString CSession::Say(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified) const {
    return CString(ByLanguage(m_pSink ? m_pSink->GetLanguage() : 1, english, traditional, simplified));
}

bool CSession::IsWatchExpired() const {
    return m_watchMs >= 0 && ProgramClock::MonotonicMs() - m_watchMs > kWatchMs;
}

void CSession::Poll() {
    if (m_nDepth > 0) return;  // a dialog opened inside dispatch lets the tick run again
    ++m_nDepth;
    CheckTransferIdle();
    if (!m_waiting.empty() && m_inTransfer.empty()) StartBatch();
    --m_nDepth;
    DispatchReplies();
}

void CSession::StartBatch() {
    int moved = 0;
    while (!m_waiting.empty() && moved < 10) {
        const std::string name = m_waiting.front();
        // A name moves only when its request went out; otherwise it stays
        // first in line for the next poll.
        if (!SendDownloadRequest(name.c_str(), 0)) break;
        m_waiting.erase(m_waiting.begin());
        m_inTransfer.push_back(name);
        ++moved;
    }
    if (moved) m_lastTransferMs = ProgramClock::MonotonicMs();
}

void CSession::CheckTransferIdle() {
    if (m_inTransfer.empty() || m_lastTransferMs < 0) return;
    if (ProgramClock::MonotonicMs() - m_lastTransferMs <= kTransferIdleMs) return;
    // The server has not answered for a minute: give the batch up so that
    // the next one can start (the names are asked again at the next logon).
    for (auto& [transfer, d] : m_downloads) DiscardDownload(d);
    m_downloads.clear();
    for (const auto& name : m_inTransfer) {
        std::string base = NetFiles::Lower(NetFiles::BaseName(name));
        m_waitingTimes.erase(base);
        m_files.erase(base);
    }
    m_inTransfer.clear();
    m_lastTransferMs = -1;
    Status(Say(L"Download timed out", L"下載超時", L"下载超时"));
}

void CSession::DispatchReplies() {
    if (m_nDepth > 0) return;
    ++m_nDepth;
    m_bStop = false;
    for (int i = 0; i < kMaxRecordsPerPoll && !m_bStop; ++i) {
        if (!PeekReply()) break;
        // Handled in place (no copy of the record); the buffer counts as
        // empty from here on, and nothing peeks while dispatch runs.
        m_bFull = 0;
        Dispatch(m_reply);
    }
    --m_nDepth;
}

void CSession::Dispatch(const CWireRecord& r) {
    ISessionSink* sink = m_pSink;
    switch (r.type) {
    case WT_DUP_T:
        OnServerTime(r.Body<WireDupT>());
        break;
    case WT_DUP_I: {
        const auto& b = r.Body<WireDupI>();
        int flag = FlagOf(b.flag);
        if (flag >= 0 && sink) sink->OnFieldValueByKey(b.symbol, b.code, b.value, flag);
        break;
    }
    case WT_DUP_i: {
        const auto& b = r.Body<WireDupi>();
        int flag = FlagOf(b.flag);
        if (flag >= 0 && sink) sink->OnFieldValueBySlot(b.id, b.value, flag);
        break;
    }
    case WT_DQRM: {
        const auto& b = r.Body<WireDQRM>();
        if (sink) sink->OnNewsStory(b.lang, WithCrLf(b.text, std::strlen(b.text)));
        break;
    }
    case WT_DQRH:
        if (sink) sink->OnSeriesReply(r.Body<WireDQRH>().text, r.GetTag());
        break;
    case WT_DQRN: {
        const auto& b = r.Body<WireDQRN>();
        Status(CString(b.text));
        if (std::strstr(b.text, "double") && sink) sink->SetAutoReconnect(FALSE);
        break;
    }
    case WT_HHI:
        OnHello(r);
        break;
    case WT_HKK:
        OnStatusReply(r.Body<WireHKK>(), r.GetTag());
        break;
    case WT_DFV:
        OnFileInfo(r.Body<WireDFV>());
        break;
    case WT_BOD:
        OnBeginDownload(r.Body<WireBOD>());
        break;
    case WT_DDT:
        OnDownloadData(r.Body<WireDDT>());
        break;
    case WT_EOD:
        OnEndDownload(r.Body<WireEOD>());
        break;
    case WT_DQRF:
        if (sink) sink->OnSecurityRecord(r.Body<WireDQRF>(), r.GetTag());
        break;
    case WT_DQRR:
        if (sink) sink->OnNewsList(r.Body<WireNews>());
        break;
    case WT_DUP_N: {
        WireNews entry = r.Body<WireNews>();
        entry.endFlag = 'Y';
        if (sink) sink->OnNewsItem(entry);
        break;
    }
    case WT_DQRC:
        OnCompanyInfo(r.Body<WireDQRC>());
        break;
    case WT_DQRE: {
        const auto& b = r.Body<WireNews>();
        CTime t(static_cast<std::int64_t>(b.time));
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d ", t.GetYear() % 100, t.GetMonth(), t.GetDay());
        if (sink) sink->OnNewsSearchResult(b, date);
        break;
    }
    default:
        break;  // no handler: dropped
    }
}

void CSession::OnHello(const CWireRecord& r) {
    if (m_pSink) m_pSink->OnHello(r.body, static_cast<int>(std::min<std::size_t>(373, sizeof(WireHHI))));
    char language = (m_pSink && m_pSink->GetLanguage() == 1) ? 'E' : 'C';
    std::string platform = m_pSink ? m_pSink->GetPlatformText() : std::string();
    if (platform.size() > 19) platform.resize(19);
    SendIdentification(" ", 0, "40000000", "KVPDA-P", "090507v3.1", language, platform.c_str());
    m_watchMs = ProgramClock::MonotonicMs();
    for (const char* name : kLogonFiles) SendFileQuery(name);
    if (m_pSink) m_pSink->OnLogonSuccess();
}

void CSession::OnStatusReply(const WireHKK& b, WORD tag) {
    CString text(b.text);
    switch (b.code) {
    case 'A':
    {
        CString msg;
        msg.Format(L"access denied [%-40.40s]", text);
        Status(msg);
    }
        return;
    case 'E':
        return;
    case 'S':
    case 'N':
        if (tag >= 300 && tag <= 599 && m_pSink) m_pSink->OnSecurityRefused(tag, b.code == 'S' ? 1 : 2);
        return;
    case 'K':
    case 'Q':
        if (m_pCodec && m_pCodec->GetFramer()) m_pCodec->GetFramer()->ResetSequence(0, 0);
        break;
    default:
        break;
    }
    CString msg;
    msg.Format(L"%c [%-40.40s]", static_cast<wchar_t>(static_cast<unsigned char>(b.code)), text);
    Status(msg);
}

void CSession::OnServerTime(const WireDupT& b) {
    auto num = [](const char* s, int from, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            char c = s[from + i];
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    int day = num(b.date, 0, 2), month = num(b.date, 2, 2), year = num(b.date, 4, 4);
    int hour = num(b.time, 0, 2), minute = num(b.time, 2, 2), second = num(b.time, 4, 2);
    // A message with impossible fields is ignored (it neither sets the
    // clock nor renews the watch).
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1970 || year > 9999 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return;
    std::int64_t t = ProgramClock::FromLocal(year, month, day, hour, minute, second) / 1000;
    TIME_ZONE_INFORMATION tzi{};
    DWORD zone = GetTimeZoneInformation(&tzi);
    LONG bias = tzi.Bias + (zone == 2 /* daylight */ ? tzi.DaylightBias : 0);
    std::int64_t local = t - static_cast<std::int64_t>(bias) * 60;
    SYSTEMTIME st{};
    CTime(local).GetAsSystemTime(st);
    SetLocalTime(&st);  // the program clock's offset; the host clock is never touched
    m_watchMs = ProgramClock::MonotonicMs();
    if (m_pSink) m_pSink->OnServerTime(t + 28800, local);
}

bool CSession::AcceptName(const std::string& name, std::string& base) {
    // The file is written under the name as the client asked for it, so a
    // different case from the server never makes a second file.
    base = NetFiles::BaseName(name);
    // Whatever list named it, a download never replaces a file the
    // program keeps for the user.
    if (NetFiles::IsPlainName(base) && !NetFiles::IsUserFileName(base)) {
        if (WasQueried(base, &base)) return true;
        // Files that nothing asks for: the product list, and the rank menus
        // other than "Main.rk", which are read when present.
        for (const char* unasked : {"LME.conf", "MainSGX.rk", "MainMy.rk", "MainWt.rk"}) {
            if (IEquals(base, unasked)) {
                base = unasked;
                return true;
            }
        }
    }
    Status(Say(L"Refused file name from server: ", L"拒絕服務器傳來的檔案名稱: ", L"拒绝服务器传来的文件名称: ") +
           Printable(name));
    return false;
}

bool CSession::RefuseOversize(const std::string& base, std::uint64_t size) {
    if (size <= MaxDownloadBytes(base)) return false;
    Status(Say(L"Download too large, refused: ", L"下載檔案過大，已拒絕: ", L"下载文件过大，已拒绝: ") + Printable(base));
    return true;
}

void CSession::Queue(const std::string& name, const std::string& base, const WireDFV& info) {
    std::string key = NetFiles::Lower(base);
    if (RefuseOversize(base, info.size)) return;  // not fetched; what was under way stays as it was
    FileInfo& fi = m_files[key];
    fi.time = info.time;
    fi.size = info.size;
    fi.sizeKnown = true;
    if (m_waitingTimes.count(key)) return;  // queued once while it waits
    if (std::any_of(m_inTransfer.begin(), m_inTransfer.end(),
                    [&](const std::string& n) { return NetFiles::Lower(NetFiles::BaseName(n)) == key; }))
        return;
    m_waiting.push_back(name);
    m_waitingTimes[key] = info.time;
}

void CSession::OnFileInfo(const WireDFV& b) {
    std::string name = b.name, base;
    if (!AcceptName(name, base)) return;
    std::string path = NetFiles::DataPath(base);
    std::string partial = path + "~";
    std::string key = NetFiles::Lower(base);
    bool inTransfer = std::any_of(m_inTransfer.begin(), m_inTransfer.end(), [&](const std::string& n) {
        return NetFiles::Lower(NetFiles::BaseName(n)) == key;
    });
    if (inTransfer) {
        // Being fetched right now: its partial copy is in use, leave it.
        Queue(name, base, b);
        return;
    }
    std::int64_t partialSize = NetFiles::Size(partial);
    if (partialSize >= 0 && partialSize != static_cast<std::int64_t>(b.size)) {
        NetFiles::Remove(partial);
        Queue(name, base, b);
        return;
    }
    std::int64_t mtime = NetFiles::ModifiedTime(path);
    if (mtime >= 0 && mtime >= b.time) {
        Reload(base, false);
        return;
    }
    Queue(name, base, b);
}

void CSession::OnBeginDownload(const WireBOD& b) {
    std::string name = b.name, base;
    if (!AcceptName(name, base)) return;
    std::string key = NetFiles::Lower(base);
    std::string partial = NetFiles::DataPath(base) + "~";
    m_lastTransferMs = ProgramClock::MonotonicMs();
    if (RefuseOversize(base, b.size)) {
        // Its blocks then find no transfer and are cancelled one by one.
        DropTransfer(key);
        return;
    }
    FileInfo& fi = m_files[key];

    // After an out-of-order block the rest was asked from the bytes already
    // held: keep them and append. Otherwise start an empty copy.
    bool append = fi.resumeOffset > 0 && NetFiles::Size(partial) == static_cast<std::int64_t>(fi.resumeOffset);
    fi.resumeOffset = 0;
    // The copy is created afresh and exclusively (whatever was under its
    // name goes first), so a link placed there is never followed.
    FILE* f = append ? NetFiles::OpenAppend(partial) : NetFiles::CreateFresh(partial);
    if (!f) {
        Status(Say(L"Cannot write ", L"無法寫入 ", L"无法写入 ") + Printable(base));
        DropTransfer(key);
        return;
    }
    auto it = m_downloads.find(b.transfer);
    if (it != m_downloads.end() && it->second.file) std::fclose(it->second.file);
    Download& d = m_downloads[b.transfer];
    d.name = name;
    d.base = base;
    d.file = f;
    d.counter = '0';
    d.size = b.size;
    d.held = append ? static_cast<std::uint64_t>(NetFiles::Size(partial)) : 0;
    auto w = m_waitingTimes.find(key);
    if (w != m_waitingTimes.end()) {
        d.time = w->second;
        m_waitingTimes.erase(w);
    } else {
        d.time = fi.time;  // a resumed or repeated transfer keeps the time from "DFV"
    }
}

void CSession::OnDownloadData(const WireDDT& b) {
    m_lastTransferMs = ProgramClock::MonotonicMs();
    auto it = m_downloads.find(b.transfer);
    if (it != m_downloads.end() && it->second.counter == b.counter && it->second.file) {
        Download& d = it->second;
        const std::string key = NetFiles::Lower(d.base);
        auto fi = m_files.find(key);
        std::uint64_t limit = std::min<std::uint64_t>(d.size, MaxDownloadBytes(d.base));
        if (fi != m_files.end() && fi->second.sizeKnown && fi->second.size < limit) limit = fi->second.size;
        std::uint64_t length = b.length > 0 ? static_cast<std::uint64_t>(b.length) : 0;
        // The transfer is cancelled and the name dropped with its partial
        // copy (DropTransfer closes and removes it).
        auto refuse = [&](const CString& why) {
            SendTransferCancel(b.transfer);
            Status(why + Printable(d.base));
            DropTransfer(key);
        };
        if (d.held + length > limit) {
            // More than was announced: the file is refused at once, so a
            // server cannot fill the disk.
            refuse(Say(L"Download larger than announced, refused: ", L"下載檔案大於宣告大小，已拒絕: ",
                       L"下载文件大于宣告大小，已拒绝: "));
            return;
        }
        if (length > 0 && std::fwrite(b.payload, 1, length, d.file) != length) {
            refuse(Say(L"Cannot write ", L"無法寫入 ", L"无法写入 "));
            return;
        }
        d.held += length;
        d.counter = d.counter >= '9' ? '0' : static_cast<char>(d.counter + 1);
        return;
    }
    SendTransferCancel(b.transfer);
    if (it == m_downloads.end()) return;
    Download d = it->second;
    m_downloads.erase(it);
    if (d.file) std::fclose(d.file);
    std::string base = d.base;
    std::string key = NetFiles::Lower(base);
    std::int64_t held = NetFiles::Size(NetFiles::DataPath(base) + "~");
    if (held < 0) held = 0;
    FileInfo& fi = m_files[key];
    fi.time = d.time;
    fi.resumeOffset = static_cast<DWORD>(held);
    SendDownloadRequest(d.name.c_str(), static_cast<DWORD>(held));
}

void CSession::OnEndDownload(const WireEOD& b) {
    auto it = m_downloads.find(b.transfer);
    if (it == m_downloads.end()) return;
    m_lastTransferMs = ProgramClock::MonotonicMs();
    Download d = it->second;
    m_downloads.erase(it);
    if (d.file) std::fclose(d.file);
    std::string base = d.base;
    std::string key = NetFiles::Lower(base);
    std::string path = NetFiles::DataPath(base);
    std::string partial = path + "~";
    FileInfo& fi = m_files[key];

    std::int64_t size = NetFiles::Size(partial);
    bool good = size >= 0 && size == static_cast<std::int64_t>(d.size) &&
                (!fi.sizeKnown || size == static_cast<std::int64_t>(fi.size));
    if (!good) {
        NetFiles::Remove(partial);
        fi.time = d.time;
        fi.resumeOffset = 0;
        if (++fi.retries >= kMaxRetries) {
            // A file that never arrives whole is given up for this session.
            Status(Say(L"Download failed: ", L"下載失敗: ", L"下载失败: ") + Printable(base));
            DropTransfer(key);
            return;
        }
        SendDownloadRequest(d.name.c_str(), 0);
        return;
    }
    if (d.time > 0) NetFiles::SetTimes(partial, d.time);
    RemoveInTransfer(key);
    // Rename over the old file: it stays in place until the new one is.
    if (!NetFiles::RenameOver(partial, path)) {
        Status(Say(L"Cannot replace ", L"無法替換 ", L"无法替换 ") + Printable(base));
        m_files.erase(key);
        return;
    }
    m_files.erase(key);
    Reload(base, true);
}

void CSession::RemoveInTransfer(const std::string& key) {
    m_inTransfer.erase(std::remove_if(m_inTransfer.begin(), m_inTransfer.end(),
                                      [&](const std::string& n) { return NetFiles::Lower(NetFiles::BaseName(n)) == key; }),
                       m_inTransfer.end());
    if (m_inTransfer.empty()) m_lastTransferMs = -1;
}

void CSession::DiscardDownload(Download& d) {
    if (d.file) std::fclose(d.file);
    d.file = nullptr;
    if (!d.base.empty()) NetFiles::Remove(NetFiles::DataPath(d.base) + "~");
}

void CSession::DropTransfer(const std::string& key) {
    for (auto it = m_downloads.begin(); it != m_downloads.end();) {
        if (NetFiles::Lower(it->second.base) == key) {
            DiscardDownload(it->second);
            it = m_downloads.erase(it);
        } else {
            ++it;
        }
    }
    m_waitingTimes.erase(key);
    m_files.erase(key);
    RemoveInTransfer(key);
}

void CSession::Reload(const std::string& base, bool downloaded) {
    if (!m_pSink) return;
    const char* b = base.c_str();
    auto call = [&](EReferenceFile kind) { m_pSink->OnReferenceFile(kind, b, downloaded ? TRUE : FALSE); };
    if (base == "Broker_C.Txt" || base == "Broker_E.Txt") {
        if (downloaded) call(EReferenceFile::BrokerNames);
    } else if (base == "TimeTable.conf") {
        if (downloaded) call(EReferenceFile::TimeTable);
    } else if (base == "newsgroupname.txt") {
        call(EReferenceFile::NewsGroupNames);
    } else if (IEquals(base, "Main.rk") || IEquals(base, "MainSGX.rk") || IEquals(base, "MainMy.rk") ||
               IEquals(base, "MainWt.rk")) {
        call(EReferenceFile::RankMenu);
    } else if (IsRankSheetName(base)) {
        call(EReferenceFile::RankSheet);
    } else if (IEquals(base, "MonitorDBItem.cfg")) {
        call(EReferenceFile::MonitorItems);
    } else if (IEquals(base, "LME.conf")) {
        if (downloaded) call(EReferenceFile::ProductList);
    } else if (IEquals(base, "kvsymbols.menu")) {
        // The symbol menu is read where it is used, when it is used.
    } else if (NetFiles::Lower(base).rfind("kvsymbols.", 0) == 0) {
        call(EReferenceFile::SymbolFile);
    }
}

void CSession::OnCompanyInfo(const WireDQRC& b) {
    std::string symbol = b.symbol;
    // Only what was asked for is kept: unrequested pieces never reach the disk.
    if (!WasCompanyRequested(symbol)) return;
    if (!NetFiles::IsPlainName(symbol)) {
        Status(Say(L"Refused file name from server: ", L"拒絕服務器傳來的檔案名稱: ", L"拒绝服务器传来的文件名称: ") +
               Printable(symbol));
        ForgetCompanyRequest(symbol);
        return;
    }
    int language = m_pSink ? m_pSink->GetLanguage() : 1;
    std::string rel = std::string("Company\\") + (language == 1 ? "E" : "C") + symbol;
    // A text that cannot be kept ends here: the request is forgotten and
    // a later piece starts the file again.
    auto giveUp = [&](const CString& text) {
        m_companyOpen.erase(rel);
        ForgetCompanyRequest(symbol);
        Status(text);
    };
    std::string folder = NetFiles::DataPath("Company");
    if (!NetFiles::IsFolder(folder)) {
        // The folder is made here; a link or file in its place is not used.
        if (NetFiles::Exists(folder) || !NetFiles::MakeFolder(folder)) {
            giveUp(Say(L"Cannot write ", L"無法寫入 ", L"无法写入 ") + CString(L"Company"));
            return;
        }
    }
    std::string path = NetFiles::DataPath(rel);
    // The first piece after a finished text starts the file again, so a
    // repeated reply does not double it.
    auto open = m_companyOpen.find(rel);
    const bool first = open == m_companyOpen.end();
    const std::size_t held = first ? 0 : open->second;
    const std::size_t length = std::strlen(b.text);
    if (held + length > kMaxCompanyBytes) {
        NetFiles::Remove(path);
        giveUp(Say(L"Company information too long: ", L"公司資料過長: ", L"公司资料过长: ") + Printable(symbol));
        return;
    }
    FILE* f = first ? NetFiles::CreateFresh(path) : NetFiles::OpenAppend(path);
    if (!f) {
        giveUp(Say(L"Cannot write ", L"無法寫入 ", L"无法写入 ") + Printable(symbol));
        return;
    }
    bool ok = std::fwrite(b.text, 1, length, f) == length;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        NetFiles::Remove(path);
        giveUp(Say(L"Cannot write ", L"無法寫入 ", L"无法写入 ") + Printable(symbol));
        return;
    }
    m_companyOpen[rel] = held + length;
    if (b.letter != 'Y') return;
    m_companyOpen.erase(rel);
    ForgetCompanyRequest(symbol);
    std::string whole;
    if (FILE* in = OpenRegularStream(path, "rb")) {
        char buf[4096];
        std::size_t n;
        while (whole.size() <= kMaxCompanyBytes && (n = std::fread(buf, 1, sizeof buf, in)) > 0) whole.append(buf, n);
        std::fclose(in);
    }
    if (whole.size() > kMaxCompanyBytes) whole.resize(kMaxCompanyBytes);
    if (m_pSink) m_pSink->OnCompanyInfo(WithCrLf(whole.data(), whole.size()));
}
