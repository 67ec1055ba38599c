/*
 * Sends a reference-file report to the table that reloads it. The broker names, calendar and
 * product list load only a file just downloaded and only when that table is held. The news group
 * names reload for any report while the getter yields a news store.
 */
#include "store/ReferenceTables.h"

#include "store/BrokerNameTable.h"
#include "store/NewsStore.h"
#include "store/ProductList.h"
#include "store/TradingCalendar.h"

BOOL CReferenceTables::OnReferenceFile(EReferenceFile kind, const char* baseName, BOOL downloaded) {
    switch (kind) {
        case EReferenceFile::BrokerNames:
            if (!downloaded || !m_pBrokerNames) return FALSE;
            m_pBrokerNames->Load();
            return TRUE;
        case EReferenceFile::TimeTable:
            if (!downloaded || !m_pCalendar) return FALSE;
            m_pCalendar->Load();
            return TRUE;
        case EReferenceFile::ProductList:
            if (!downloaded || !m_pProducts) return FALSE;
            m_pProducts->Load();
            return TRUE;
        case EReferenceFile::NewsGroupNames:
            // An empty getter and a null store both give FALSE.
            if (CNewsStore* news = m_getNewsStore ? m_getNewsStore() : nullptr) {
                news->LoadGroupNames();
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
