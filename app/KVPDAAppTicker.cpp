// The ticker band's hooks. The band along the bottom shows the status text
// or, when there is none, the ticker: made afresh at every logon, stopped
// and deleted at disconnect and exit. A news story asked for from the band
// arrives through the session and is shown in the story viewer.
#include "app/KVPDAApp.h"

#include "app/StoryViewerDlg.h"
#include "platform/TextHelpers.h"
#include "app/Ticker.h"
#include "platform/CodePage.h"

void CKVPDAApp::CreateTicker() {
    if (m_pTicker) DestroyTicker();
    m_pTicker = new CTicker;
    m_pTicker->Load();
    m_pTicker->Start();
}

void CKVPDAApp::DestroyTicker() {
    if (!m_pTicker) return;
    // Stop before the delete: no store may keep a watcher of a freed ticker.
    m_pTicker->Stop();
    delete m_pTicker;
    m_pTicker = nullptr;
}

void CKVPDAApp::RotateTicker() {
    if (m_pTicker) m_pTicker->Rotate();
}

BOOL CKVPDAApp::PaintTicker(CDC* dc, const RECT& band) {
    if (!m_pTicker) return FALSE;
    m_pTicker->Paint(dc, band.left, band.top, band.right, band.bottom);
    return TRUE;
}

void CKVPDAApp::OpenTickerStory() {
    if (m_pTicker) m_pTicker->OpenNewsStory();
}

void CKVPDAApp::OnNewsStory(char language, const std::string& text) {
    // 'S' stories are GB2312, the others Big5 (or plain English); the text
    // then follows the user's Chinese.
    UINT codePage = language == 'S' ? CP_GB2312 : CP_BIG5;
    CString story(MultiByteToWide(codePage, text.data(), text.size()).c_str());
    if (m_settings.m_nLanguage == 2 && language == 'C')
        story = ConvertBig5ToGb(story);
    else if (m_settings.m_nLanguage == 0 && language == 'S')
        story = ConvertGbToBig5(story);
    CStoryViewerDlg dlg;
    dlg.m_strText = CStoryViewerDlg::WithCrLf(story);
    dlg.DoModal();
}
