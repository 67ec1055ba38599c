// The stores' view of the application: its session (through a link that
// also flushes the port), its settings, its status line and its monitor
// item set. The application holds one for the market-data stores, one for
// the news store (both re-attached at every logon) and one for the chart
// data manager.
#pragma once

#include "chart/ChartContext.h"
#include "store/NewsContext.h"
#include "store/NewsSessionAdapter.h"
#include "store/SessionLink.h"
#include "store/StoreContext.h"

#include <memory>

class CKVPDAApp;
class CSessionBase;
class COXLSockBase;

class CAppStoreContext : public CStoreContext {
public:
    explicit CAppStoreContext(CKVPDAApp* app) : m_pApp(app) {}

    // The session and port of the new connection (null, null: none).
    void Attach(CSessionBase* session, COXLSockBase* port);

    CStoreSession* GetSession() override { return m_pLink.get(); }
    int GetLanguage() override;
    int GetTimeZoneHours() override;
    void SetStatusText(const CString& text) override;
    CString ConvertBig5ToGb(const CString& text) override;
    bool GetMonitorItemText(int field, int which, CString& out) override;
    int GetMonitorItemNumber(int k) override;

private:
    CKVPDAApp* m_pApp;
    std::unique_ptr<CSessionLink> m_pLink;
};

class CAppNewsContext : public CNewsContext {
public:
    explicit CAppNewsContext(CKVPDAApp* app) : m_pApp(app) {}

    void Attach(CSessionBase* session);

    CNewsSession* GetSession() override { return m_adapter.GetSessionBase() ? &m_adapter : nullptr; }
    int GetLanguage() override;
    bool IsNewAlertOn() override;
    void PlaySound(const wchar_t* name) override;

private:
    CKVPDAApp* m_pApp;
    CNewsSessionAdapter m_adapter;
};

class CAppChartContext : public CChartContext {
public:
    explicit CAppChartContext(CKVPDAApp* app) : m_pApp(app) {}

    const CTradingCalendar* GetCalendar() const override;
    LONGLONG AddClockOffset(LONGLONG t) const override;
    CSecurityStore* GetSecurityStore() override;
    CRealTimeStore* GetRealTimeStore() override;
    CSessionBase* GetSession() override;
    void FlushSendRing() override;
    int GetHistoryLength() const override;

private:
    CKVPDAApp* m_pApp;
};
