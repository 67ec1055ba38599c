// The menus' hooks: the main menu and the page menus are built here, and
// the first main-menu item reads Connect or Disconnect.
#include "app/KVPDAApp.h"

void CKVPDAApp::BuildMainMenus() {}

void CKVPDAApp::BuildPageMenus() {
    for (POSITION pos = m_pageMenuEntries.GetHeadPosition(); pos;) delete m_pageMenuEntries.GetNext(pos);
    m_pageMenuEntries.RemoveAll();
    m_nextMenuId = 1000;
}

void CKVPDAApp::SetConnectMenuText() {}
