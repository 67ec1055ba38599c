/*
 * Holds the product entries read from the PRODUCT section of LME.conf, each value split at its
 * first two commas into three texts. Load clears the list and then reads keys Product0 to
 * Product19, skipping missing or malformed values, so GetAt indices follow the accepted entries,
 * not the key numbers.
 */
#include "store/ProductList.h"

#include "store/StoreFiles.h"

CProductList::CProductList() = default;
CProductList::~CProductList() { Clear(); }

void CProductList::Clear() { m_products.clear(); }

const CProductList::Product* CProductList::GetAt(int i) const {
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_products[static_cast<std::size_t>(i)].get();
}

BOOL CProductList::AddEntry(const CString& raw) {
    CString v(raw);
    v.Trim();
    if (v.IsEmpty()) return FALSE;
    int c1 = v.Find(L',');
    // A value that starts with a comma is refused, so first is never empty.
    if (c1 <= 0) return FALSE;
    int c2 = v.Find(L',', c1 + 1);
    if (c2 < 0) return FALSE;
    auto p = std::make_unique<Product>();
    p->first = v.Left(c1);
    p->second = v.Mid(c1 + 1, c2 - c1 - 1);
    p->second.Trim();
    p->third = v.Mid(c2 + 1);
    p->third.Trim();
    m_products.push_back(std::move(p));
    return TRUE;
}

void CProductList::Load() {
    Clear();
    for (int i = 0; i < kMaxProducts; ++i) {
        CString key;
        key.Format(L"Product%d", i);
        CString value;
        if (StoreFiles::ReadIniString(L"LME.conf", L"PRODUCT", key, value, kMaxValueChars)) AddEntry(value);
    }
}

BOOL CProductList::ReloadIfOwnFile(const CString& baseName) {
    if (baseName.CompareNoCase(L"LME.conf") != 0) return FALSE;
    Load();
    return TRUE;
}
