// The one narrow seam through which the connection reaches the rest of the
// program: the stores, pages, dialogs and the application implement it (the
// application object forwards to its stores). Every call comes from the
// session's dispatch on the user-interface thread. Default bodies do
// nothing, so a test implements only what it watches.
#pragma once

#include "net/WireRecord.h"
#include "platform/CString.h"

#include <string>

// Reference files that the session reloads by base name.
enum class EReferenceFile {
    BrokerNames,      // "Broker_C.Txt", "Broker_E.Txt": broker-name table
    TimeTable,        // "TimeTable.conf": trading calendar
    NewsGroupNames,   // "newsgroupname.txt": news store's group names
    RankMenu,         // "Main.rk" (its rank sheets are requested), "MainSGX.rk", "MainMy.rk", "MainWt.rk"
    MonitorItems,     // "MonitorDBItem.cfg": monitor item set
    ProductList,      // "LME.conf": product list
    SymbolFile,       // "kvsymbols.<market>" and "kvsymbols.menu": symbol search page
    RankSheet,        // any other "*.rk": a rank sheet, read again by the rank pages
};

// The text of the Language setting: 1 English, 2 Simplified Chinese, any
// other value Traditional Chinese.
inline const wchar_t* ByLanguage(int language, const wchar_t* english, const wchar_t* traditional,
                                 const wchar_t* simplified) {
    return language == 1 ? english : language == 2 ? simplified : traditional;
}

class ISessionSink {
public:
    virtual ~ISessionSink() = default;

    // Status line of the main view.
    virtual void SetStatusText(const CString& text) {}
    // 0 Traditional Chinese, 1 English, 2 Simplified Chinese.
    virtual int GetLanguage() const { return 1; }
    // The identification's platform text (cut to 19 characters by the caller).
    virtual std::string GetPlatformText() const { return "Linux"; }
    virtual void SetAutoReconnect(BOOL on) {}

    // Logon: the first 373 bytes of the hello's body, then success once the
    // identification and the seven file queries are sent.
    virtual void OnHello(const BYTE* body, int length) {}
    virtual void OnLogonSuccess() {}
    // Server time message: serverClock = t + 28,800 (the server's clock),
    // localServerTime = t less the time-zone bias. The session has already
    // set the program clock's local time (an offset; the host clock is never
    // touched) and restarted the connection watch.
    virtual void OnServerTime(LONGLONG serverClock, LONGLONG localServerTime) {}

    // Real-time values; flag 0 initial load, 1 refresh, 2 update.
    virtual void OnFieldValueByKey(const char* symbol, char code, const char* value, int flag) {}
    virtual void OnFieldValueBySlot(WORD id, const char* value, int flag) {}

    // Security record (tag 300..599) and its refusal (reason 1 not available
    // to the user, 2 not found).
    virtual void OnSecurityRecord(const WireDQRF& record, WORD tag) {}
    virtual void OnSecurityRefused(WORD tag, int reason) {}

    // News: list entries ("DQRR"), pushed headlines ("DUP" 'N', end flag 'Y'),
    // a story ("DQRM", 8-bit text as sent, line feeds already CR LF; the
    // receiver converts its code page by the letter and shows it), and
    // search results ("DQRE", with the "%02d/%02d/%02d " date text).
    virtual void OnNewsList(const WireNews& entry) {}
    virtual void OnNewsItem(const WireNews& entry) {}
    virtual void OnNewsStory(char language, const std::string& text) {}
    virtual void OnNewsSearchResult(const WireNews& entry, const char* dateText) {}

    // Chart series reply ("DQRH" text after the class) with its tag; only
    // while a chart data manager exists (the receiver decides).
    virtual void OnSeriesReply(const char* text, WORD tag) {}

    // Company information: the whole file, line feeds CR LF, 8-bit as stored.
    virtual void OnCompanyInfo(const std::string& text) {}

    // A reference file is current (downloaded = FALSE) or has just been
    // downloaded and replaced (downloaded = TRUE).
    virtual void OnReferenceFile(EReferenceFile kind, const char* baseName, BOOL downloaded) {}
};
