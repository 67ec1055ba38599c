/*
 * Forwards the stores' calls for this page's cells to the page: a field value to OnFieldValue and
 * a record reply to OnSymbolReply.
 */
#include "pages/PageListenerAdapter.h"

#include "pages/KvPDAPage.h"

void CPageListenerAdapter::OnFieldValue(unsigned short row, unsigned short column, const CString& symbol,
                                        int field, int changeFlag, const CString& value) {
    // The field number is narrowed to WORD for the page.
    m_pPage->OnFieldValue(row, column, symbol, static_cast<WORD>(field), changeFlag, value);
}

int CPageListenerAdapter::OnRecord(unsigned short row, unsigned short column) {
    return m_pPage->OnSymbolReply(row, column);
}
