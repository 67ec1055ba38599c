// The main view: parent of every page. It draws the statistics screen (when
// connected and no page is current), the band along the bottom (the status
// text, else the ticker) and the connection icon in the bottom-right corner.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/View.h"

#include <vector>

class CKVPDAView : public CView {
    DECLARE_DYNCREATE(CKVPDAView)
public:
    CKVPDAView();
    ~CKVPDAView() override;

    void OnDraw(CDC* dc) override;

    // The band and the icon square in client coordinates.
    void GetBandRect(RECT& r) const;
    void GetIconRect(RECT& r) const;
    // The bitmap resource of the icon for the application's state: 130
    // connected, 131 logging on, 132 otherwise.
    static UINT IconResourceForState(int connected, bool loggingOn);

    // The statistics screen's texts in drawing order (for tests too).
    struct StatEntry {
        CString text;
        RECT rect;  // 96-dpi units
    };
    static void BuildStatistics(std::vector<StatEntry>& out, bool portrait);

protected:
    void OnLButtonDblClk(UINT flags, CPoint pt) override;

private:
    void DrawStatistics(CDC* dc);
    void DrawBand(CDC* dc);
    void DrawIcon(CDC* dc);

    // The three icons, loaded on first use and kept (the view repaints
    // once a second).
    CBitmap m_icons[3];
    bool m_iconTried[3] = {false, false, false};
};
