// The client's session once the login script is done: answers the hello,
// keeps the reference files of the data folder current through the file
// protocol, takes the server's time, and hands every other reply to the
// rest of the program through ISessionSink.
//
// Dispatch may run a modal dialog (a news story) inside a sink call while
// the 80 ms tick keeps running: Poll and DispatchReplies refuse to nest, and
// RequestStop makes a running dispatch return as soon as the sink call it
// is in comes back, so the owner can tear the stack down afterwards (see
// CProtocolStack).
#pragma once

#include "net/SessionBase.h"
#include "net/SessionSink.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CEnvelopeFramer;

class CSession : public CSessionBase {
public:
    static constexpr std::int64_t kWatchMs = 100000;         // no server time for this long: lost
    static constexpr std::int64_t kTransferIdleMs = 60000;   // a batch with no block for this long is dropped
    static constexpr int kMaxRetries = 3;                    // full downloads of one name per session
    static constexpr int kMaxRecordsPerPoll = 1000;
    // The most company information kept for one symbol.
    static constexpr std::size_t kMaxCompanyBytes = 256 * 1024;

    CSession(WORD tag, CWireCodec* codec, ISessionSink* sink);
    ~CSession() override;

    void Poll();
    void DispatchReplies() override;

    // True while a Poll or dispatch is on the stack.
    bool IsInCall() const { return m_nDepth > 0; }
    // A running dispatch returns after the current handler.
    void RequestStop() { m_bStop = true; }

    // The connection watch (monotonic clock): started when the
    // identification is sent, renewed by every server time message.
    bool IsWatchActive() const { return m_watchMs >= 0; }
    bool IsWatchExpired() const;
    void StopWatch() { m_watchMs = -1; }

    // Handles one record (normally through DispatchReplies).
    void Dispatch(const CWireRecord& record);

    const std::vector<std::string>& GetWaitingFiles() const { return m_waiting; }
    const std::vector<std::string>& GetFilesInTransfer() const { return m_inTransfer; }
    int GetOpenDownloads() const { return static_cast<int>(m_downloads.size()); }

private:
    struct Download {
        std::string name;       // as the server gave it
        std::string base;       // the base name it is written under
        FILE* file = nullptr;
        LONG time = 0;          // the server's file time
        char counter = '0';
        DWORD size = 0;         // from "BOD"
        std::uint64_t held = 0; // bytes in the partial copy
    };
    struct FileInfo {           // kept from "DFV" until the file is in place
        LONG time = 0;
        DWORD size = 0;
        bool sizeKnown = false;
        DWORD resumeOffset = 0; // bytes already held when a resume was asked
        int retries = 0;
    };

    void OnServerTime(const WireDupT& b);
    void OnHello(const CWireRecord& r);
    void OnStatusReply(const WireHKK& b, WORD tag);
    void OnFileInfo(const WireDFV& b);
    void OnBeginDownload(const WireBOD& b);
    void OnDownloadData(const WireDDT& b);
    void OnEndDownload(const WireEOD& b);
    void OnCompanyInfo(const WireDQRC& b);
    void Reload(const std::string& baseName, bool downloaded);

    // The base name when the server's name may be written in the data
    // folder: a plain name this session asked for, or "LME.conf", and never
    // one of the user's files (NetFiles::IsUserFileName).
    bool AcceptName(const std::string& name, std::string& base);
    void Queue(const std::string& name, const std::string& base, const WireDFV& info);
    // True (and said on the status line) when an announced size is more
    // than the file can sensibly be.
    bool RefuseOversize(const std::string& base, std::uint64_t size);
    void RemoveInTransfer(const std::string& base);
    void DropTransfer(const std::string& base);
    // Closes an open download and removes its partial copy.
    void DiscardDownload(Download& d);
    void StartBatch();
    void CheckTransferIdle();
    void Status(const CString& text);
    // The status text in the user's language.
    CString Say(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified) const;

    ISessionSink* m_pSink;
    int m_nDepth = 0;
    bool m_bStop = false;
    std::int64_t m_watchMs = -1;
    std::int64_t m_lastTransferMs = -1;

    std::vector<std::string> m_waiting;      // names waiting for download, as given
    std::vector<std::string> m_inTransfer;   // names in transfer, as given
    std::map<std::string, LONG> m_waitingTimes;   // waiting-file table: base (lower) -> server time
    std::map<std::string, FileInfo> m_files;      // base (lower) -> what "DFV" said
    std::map<WORD, Download> m_downloads;         // open-download table: transfer -> entry
    std::map<std::string, std::size_t> m_companyOpen;  // company files being received -> bytes held
};
