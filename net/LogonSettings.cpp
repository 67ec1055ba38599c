/*
 * Picks a random filled server slot and clamps the ring size: a stored 0 gives 1000 bytes, 5000
 * gives 1,000,000.
 */
#include "net/LogonSettings.h"

#include <cstdlib>

CString CLogonSettings::PickServer() const {
    int idx[3], n = 0;
    for (int i = 0; i < 3; ++i)
        if (!m_strServer[i].IsEmpty()) idx[n++] = i;
    if (n == 0) return CString();
    return m_strServer[idx[std::rand() % n]];
}

int CLogonSettings::GetRingSize() const {
    int k = m_nBufferSize;
    if (k < 1) k = 1;
    if (k > 1000) k = 1000;
    return k * 1000;
}
