// What the logon needs of the settings record: servers, proxy, password,
// login script texts and the ring size. The application fills it from its
// settings; tests set it directly. The password lives here only in memory:
// it is never logged, shown or written.
#pragma once

#include "platform/CString.h"

class CLogonSettings {
public:
    CString m_strServer[3];        // Server1..Server3: "host" or "host:port"
    CString m_strProxy;            // "host" or "host:port" (8080 when no port)
    BOOL m_bIsProxy = FALSE;
    CString m_strPassword;
    CString m_strQuestion = L"SELECT";
    CString m_strAnswer = L"IZNG^K";
    int m_nBufferSize = 500;       // thousands of bytes per ring
    int m_nLanguage = 1;           // 0 Traditional, 1 English, 2 Simplified

    // One of the non-empty servers, chosen at random; empty when none is set.
    CString PickServer() const;
    // BufferSize limited to 1..1000 (a stored 0 or negative value must not
    // make a ring without room or an endless allocation).
    int GetRingSize() const;
};
