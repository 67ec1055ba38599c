// The six section layouts of the stock page as data: one row per gadget in
// the order of creation, with its English and its Chinese form. Rectangles
// and font heights are in 96-dpi units (the creation calls scale them).
#pragma once

#include "platform/Types.h"
#include "platform/ui/Geometry.h"

#include <cstddef>
#include <vector>

class CKvPDAFullPage;
class CGadgetObj;
using CGadgetList = std::vector<CGadgetObj*>;

struct StockGadgetForm {
    const wchar_t* key;
    const wchar_t* caption;
    const wchar_t* text;
    RECT rect;
    int font;
    const wchar_t* face;
    int frame;
};

struct StockLayoutRow {
    char kind;  // 'y' symbol, 'i' item, 's' static
    StockGadgetForm english, chinese;
    COLORREF back, frame, fore;
    const wchar_t* field;
    int align;
    int spanFirst, spanLast;  // 0, 0: none
    const wchar_t* separators;
    int piece;                // 0: no display format
};

struct StockLayout {
    const StockLayoutRow* rows;
    std::size_t count;
};

// The layouts by orientation: summary, broker (without its cells), studies.
StockLayout StockSummaryLayout(bool landscape);
StockLayout StockBrokerLayout(bool landscape);
StockLayout StockStudiesLayout(bool landscape);

// Creates the rows into a list in one language's form.
void BuildStockRows(CKvPDAFullPage* page, CGadgetList* list, const StockLayout& layout, bool english);
// Creates the 80 broker cells "1a" to "20d" into the list.
void BuildBrokerCells(CKvPDAFullPage* page, CGadgetList* list, bool landscape);
// The rectangle (96-dpi units) and record item of a broker cell: row 1 to
// 20 (bid levels 1 to 10, then ask levels 1 to 10), column 0 to 3.
RECT BrokerCellRect(int row, int column, bool landscape);
int BrokerCellItem(int row);
