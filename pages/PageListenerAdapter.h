// The small listener each page owns: the stores call it, it forwards to the
// page's operations. Field values go to OnFieldUpdate, record replies to
// OnSymbolReply; series data, news items and news texts never reach a list
// page.
#pragma once

#include "store/PageListener.h"

class CKvPDAPage;

class CPageListenerAdapter : public PageListener {
public:
    explicit CPageListenerAdapter(CKvPDAPage* page) : m_pPage(page) {}
    ~CPageListenerAdapter() override = default;
    CPageListenerAdapter(const CPageListenerAdapter&) = delete;
    CPageListenerAdapter& operator=(const CPageListenerAdapter&) = delete;

    void OnFieldValue(unsigned short row, unsigned short column, const CString& symbol, int field,
                      int changeFlag, const CString& value) override;
    int OnRecord(unsigned short row, unsigned short column) override;
    int OnSeriesData(unsigned short row, unsigned short column, int event, void* series) override { return 0; }
    void OnNewsItem(unsigned short row, unsigned short column, CNewsItem* item) override {}
    void OnNewsText(const CString& text) override {}

    CKvPDAPage* GetPage() const { return m_pPage; }

protected:
    CKvPDAPage* m_pPage;
};
