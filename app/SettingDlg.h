// The "Setting" dialog: password, the three servers, the proxy and its
// switch, the two alerts, the buffer size and the grid size. The command
// copies the settings in and, on OK, back; nothing reconnects.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

class CSettingDlg : public CDialog {
    DECLARE_DYNAMIC(CSettingDlg)
public:
    CSettingDlg();
    ~CSettingDlg() override;

    CString m_strPassword;
    CString m_strServer1;
    CString m_strServer2;
    CString m_strServer3;
    CString m_strTimeZone;  // carried through unchanged
    CString m_strProxy;
    int m_nIsProxy = 0;
    int m_nNewAlert = 0;
    int m_nBrokenAlert = 0;
    int m_nBufferSize = 500;
    CString m_strGridSize;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
