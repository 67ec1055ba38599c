// Up to twenty traded products of three texts each, from "LME.conf"
// (section "PRODUCT", keys "Product0" to "Product19").
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CProductList {
public:
    struct Product {
        CString first;   // before the first comma
        CString second;  // between the first and second comma, trimmed
        CString third;   // after the second comma, trimmed; may hold commas
    };

    static constexpr int kMaxProducts = 20;
    static constexpr int kMaxValueChars = 50;

    CProductList();
    ~CProductList();
    CProductList(const CProductList&) = delete;
    CProductList& operator=(const CProductList&) = delete;

    // Replaces the list from the file in the data folder.
    void Load();
    void Clear();
    // The download hook: reloads when the name is "LME.conf" (any case).
    BOOL ReloadIfOwnFile(const CString& baseName);

    int GetCount() const { return static_cast<int>(m_products.size()); }
    const Product* GetAt(int i) const;

    // Splits one value; false (nothing appended) when it has no comma after
    // position 0 or no second comma.
    BOOL AddEntry(const CString& value);

private:
    std::vector<std::unique_ptr<Product>> m_products;
};
