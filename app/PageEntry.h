// One open page of the page manager: the page, copies of its name and
// kind, and the slot (0 to 14) it holds while open.
#pragma once

#include "pages/PageKind.h"
#include "platform/CString.h"

class CKvPDAPage;

class CPageEntry {
public:
    CPageEntry(CKvPDAPage* page, const CString& name, int kind, int slot)
        : m_pPage(page), m_name(name), m_kind(kind), m_slot(slot) {}

    CKvPDAPage* m_pPage;
    CString m_name;
    int m_kind;
    int m_slot;
};

constexpr int MAX_OPEN_PAGES = 15;
