// One page-menu command: the page it opens (name and kind), its label in
// the three languages and its command id (from 1000).
#pragma once

#include "platform/CString.h"

class CPageMenuEntry {
public:
    CString m_pageName;
    CString m_labelTraditional;
    CString m_labelEnglish;
    CString m_labelSimplified;
    int m_id = 0;
    int m_kind = 0;

    const CString& GetLabel(int language) const {
        return language == 1 ? m_labelEnglish : (language == 2 ? m_labelSimplified : m_labelTraditional);
    }
};
