/*
 * Adapts the application object to the context interfaces used by the stores, the news store and
 * the chart data manager. Each method reads from or forwards to the application's settings,
 * tables, stores or status line at call time, so a change in the application is seen on the next
 * call.
 */
#include "app/AppStoreContext.h"

#include "app/KVPDAApp.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Backend.h"

// Each new session gets a new link that replaces the old one; a null session leaves no link, so
// GetSession returns null.
void CAppStoreContext::Attach(CSessionBase* session, COXLSockBase* port) {
    if (session)
        m_pLink = std::make_unique<CSessionLink>(session, port);
    else
        m_pLink.reset();
}

int CAppStoreContext::GetLanguage() { return m_pApp->m_settings.m_nLanguage; }

int CAppStoreContext::GetTimeZoneHours() {
    // The cast drops any fraction toward zero, so a parsed 5.5 gives 5 and -3.5 gives -3.
    return static_cast<int>(ParseDecimal(m_pApp->m_settings.m_strTimeZone));
}

void CAppStoreContext::SetStatusText(const CString& text) { m_pApp->SetStatusText(text); }

CString CAppStoreContext::ConvertBig5ToGb(const CString& text) { return ::ConvertBig5ToGb(text); }

bool CAppStoreContext::GetMonitorItemText(int field, int which, CString& out) {
    CMonitorItem* item = nullptr;
    if (!m_pApp->m_monitorItems.Lookup(field, item) || !item) return false;
    out = item->GetText(which);
    return true;
}

// Returns the key at position k, counting from 0, in the map's own iteration order; a negative k
// or one past the end gives -1.
int CAppStoreContext::GetMonitorItemNumber(int k) {
    int i = 0;
    for (POSITION pos = m_pApp->m_monitorItems.GetStartPosition(); pos; ++i) {
        int key;
        CMonitorItem* item;
        m_pApp->m_monitorItems.GetNextAssoc(pos, key, item);
        if (i == k) return key;
    }
    return -1;
}

void CAppNewsContext::Attach(CSessionBase* session) { m_adapter.SetSessionBase(session); }

int CAppNewsContext::GetLanguage() { return m_pApp->m_settings.m_nLanguage; }

bool CAppNewsContext::IsNewAlertOn() { return m_pApp->m_settings.m_nNewsAlert != 0; }

void CAppNewsContext::PlaySound(const wchar_t* name) { ::PlaySound(name, nullptr, 0); }

const CTradingCalendar* CAppChartContext::GetCalendar() const { return &m_pApp->m_calendar; }

LONGLONG CAppChartContext::AddClockOffset(LONGLONG t) const { return m_pApp->AddClockOffset(t); }

CSecurityStore* CAppChartContext::GetSecurityStore() { return m_pApp->m_pSecurityStore; }

CRealTimeStore* CAppChartContext::GetRealTimeStore() { return m_pApp->m_pRealTimeStore; }

CSessionBase* CAppChartContext::GetSession() { return m_pApp->GetSession(); }

void CAppChartContext::FlushSendRing() { m_pApp->FlushSendRing(); }

int CAppChartContext::GetHistoryLength() const { return m_pApp->m_settings.m_nHistNumRec; }
