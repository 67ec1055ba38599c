// The ticker band's hooks. The band along the bottom shows the status text
// or, when there is none, the ticker; until the ticker exists these leave
// the band to its plain fill.
#include "app/KVPDAApp.h"

void CKVPDAApp::CreateTicker() {}

void CKVPDAApp::DestroyTicker() { m_pTicker = nullptr; }

void CKVPDAApp::RotateTicker() {}

BOOL CKVPDAApp::PaintTicker(CDC*, const RECT&) { return FALSE; }

void CKVPDAApp::OpenTickerStory() {}
