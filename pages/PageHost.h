// What a page may reach of the application that holds it, without knowing
// the application: the connection state, the stores, the session's request
// senders, the reference tables, the settings a page reads, the status line
// and the page manager's openers. The application implements it and
// registers itself once at start-up; tests register their own host (the
// defaults below make a host that offers nothing, so a test overrides only
// what its page uses).
//
// Plain helpers (text files, numbers, code pages, screen scaling) are not
// here: pages call them directly from platform/.
#pragma once

#include "pages/PageKind.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CKvPDAPage;
class CSecurityStore;
class CRealTimeStore;
class CQuoteStore;
class CNewsStore;
class CChartDataManager;
class CSessionBase;
class CBrokerNameTable;
class CTradingCalendar;
class CProductList;
class CMonitorItem;
class CStudySettings;

class PageHost {
public:
    virtual ~PageHost() = default;

    // ---- connection ----
    // 1 from logon success until the connection is torn down.
    virtual int IsConnected() const = 0;
    // The session's request senders; null while there is no session. A
    // page that sends a request calls FlushSendRing afterwards.
    virtual CSessionBase* GetSession() { return nullptr; }
    virtual void FlushSendRing() {}

    // ---- stores (null while disconnected) ----
    virtual CSecurityStore* GetSecurityStore() { return nullptr; }
    virtual CRealTimeStore* GetRealTimeStore() { return nullptr; }
    virtual CQuoteStore* GetQuoteStore() { return nullptr; }
    virtual CNewsStore* GetNewsStore() { return nullptr; }
    virtual CChartDataManager* GetChartDataManager() { return nullptr; }

    // ---- reference tables (live as long as the application) ----
    virtual const CBrokerNameTable* GetBrokerNames() const { return nullptr; }
    virtual const CTradingCalendar* GetCalendar() const { return nullptr; }
    virtual const CProductList* GetProducts() const { return nullptr; }
    // The monitor item set ("MonitorDBItem.cfg") by field number; null
    // when it is not loaded.
    virtual const CMap<int, int, CMonitorItem*, CMonitorItem*>* GetMonitorItems() const { return nullptr; }

    // ---- settings ----
    // 0 Traditional Chinese, 1 English, 2 Simplified Chinese.
    virtual int GetLanguage() const { return 1; }
    // "SMALL", "MEDIUM" or "BIG".
    virtual CString GetGridSize() const { return L"MEDIUM"; }
    // How many bars a chart series keeps.
    virtual int GetHistoryLength() const { return 500; }
    // Whether a news alert plays its sound.
    virtual int IsNewsAlertOn() const { return 0; }
    // The study parameters and colours; the block outlives every page and
    // study, so a study may read it live. Null when the host has none.
    virtual CStudySettings* GetStudySettings() { return nullptr; }
    // Writes the study sections of the settings.
    virtual void SaveStudySettings() {}

    // ---- clock ----
    // Local time moved by the offset to the server's clock (seconds since
    // the epoch, the program's clock otherwise).
    virtual LONGLONG AddClockOffset(LONGLONG t) const { return t; }

    // ---- status line and messages ----
    virtual void SetStatusText(const CString& text) {}
    // A message box (or only the status line when there is no window).
    virtual void ShowMessage(const CString& text) { SetStatusText(text); }
    // Plays a named sound ("Notify", "Alarm", ...).
    virtual void PlayNamedSound(const wchar_t* name) {}

    // ---- the page manager ----
    // Opens (or switches to) a page of a kind (PAGE_KIND): 1 open, 0
    // refused or failed. The name
    // and symbol mean what the kind's opener gives them; empty means none.
    virtual int OpenPage(int kind, const CString& name, const CString& symbol) { return 0; }
    virtual CKvPDAPage* GetCurrentPage() const { return nullptr; }
    // An open page by name (names compare without regard to case).
    virtual CKvPDAPage* FindPage(const CString& name) const { return nullptr; }
    // The page area of the main view (the ticker band left out).
    virtual void GetPageRect(RECT& r) const { r = RECT{0, 0, 240, 300}; }
    // Builds the function menu's page entries again from the page files
    // (a futures page that starts a new chain has just written its root).
    virtual void RebuildPageMenus() {}

    // The host every page asks; null until one is registered (pages then
    // count as not connected).
    static PageHost* Get() { return s_host; }
    static void Set(PageHost* host) { s_host = host; }

private:
    static inline PageHost* s_host = nullptr;
};
