// CScrollView: a view larger than its window. SetScrollSizes gives the
// total size (text mapping mode: pixels); the window scroll bars appear
// when the total does not fit. OnDraw's DC carries the scroll offset, so a
// view draws in document coordinates; children move with the contents.
#pragma once

#include "platform/ui/View.h"

constexpr int MM_TEXT = 1;

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView() = default;
    ~CScrollView() override = default;

    static const SIZE sizeDefault;

    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault);
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    CSize GetTotalSize() const { return m_totalLog; }
    void ScrollToPosition(POINT pt);
    void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;

    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    virtual BOOL OnScroll(UINT scrollCode, UINT pos, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL doScroll = TRUE);
    void UpdateBars();
    void ScrollToDevicePosition(POINT pt);

    int m_nMapMode = 0;
    CSize m_totalLog, m_totalDev, m_pageDev, m_lineDev;
    bool m_inUpdateBars = false;
};
