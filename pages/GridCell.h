// The cells of a grid: one object per row and column, owned by the grid.
// A cell keeps its text and colours, its arrow and active flag, and draws
// itself into the rectangle the grid gives it. Every change of what a cell
// shows marks it dirty; the grid repaints dirty cells alone and a drawn
// cell is clean again.
#pragma once

#include "platform/CString.h"
#include "platform/ui/DC.h"
#include "platform/ui/Geometry.h"

class CKVGrid;

// Cell kinds, as InsertRows and InsertColumns take them.
constexpr int kGridCellText = 0;      // ordinary text cell
constexpr int kGridCellEdit = 1;      // opens the grid's in-place edit when tapped
constexpr int kGridCellArrowText = 2; // text cell that needs room for an arrow

// Arrows.
constexpr int kGridArrowNone = 0;
constexpr int kGridArrowUp = 1;    // green
constexpr int kGridArrowDown = 2;  // red

class CGridTextCell {
public:
    CGridTextCell(CKVGrid* grid, COLORREF text, COLORREF back, int kind = kGridCellText);
    virtual ~CGridTextCell() = default;
    CGridTextCell(const CGridTextCell&) = delete;
    CGridTextCell& operator=(const CGridTextCell&) = delete;

    virtual int GetKind() const { return m_kind; }
    // Applies the text mode (byte range, else separated field, else the
    // text as given) and stores the result trimmed.
    virtual void SetText(const CString& text);
    virtual void SetTextColor(COLORREF c);
    virtual void SetBackColor(COLORREF c);
    virtual void SetActive(int active);
    // Byte range of the 8-bit text for SetText; kept only when start < end.
    virtual void SetRange(int start, int end);
    // Field mode for SetText: separator characters and a 1-based field (0 off).
    virtual void SetTextMode(const CString& separators, int field);
    virtual void SetArrow(int arrow);
    virtual void SetAlignment(int alignment) { m_alignment = alignment; }
    virtual CString GetText() const { return m_text; }
    virtual COLORREF GetTextColor() const { return m_textColor; }
    virtual COLORREF GetBackColor() const { return m_backColor; }
    virtual void Draw(CDC* dc, int left, int top, int right, int bottom);

    int IsActive() const { return m_active; }
    int GetArrow() const { return m_arrow; }
    int GetRangeStart() const { return m_rangeStart; }
    int GetRangeEnd() const { return m_rangeEnd; }
    CKVGrid* GetGrid() const { return m_grid; }

    // Whether the cell changed since it was last drawn.
    bool IsDirty() const { return m_dirty; }
    void MarkDirty() { m_dirty = true; }

    // The text as SetText would store it (the text modes applied).
    CString Transform(const CString& text) const;

protected:
    // Draws the cell as a text cell, with or without the active frame.
    void DrawText(CDC* dc, const CRect& r, bool framed);

    CKVGrid* m_grid;
    CString m_text;
    COLORREF m_textColor;
    COLORREF m_backColor;
    int m_active = 0;
    int m_alignment = 0;  // left; the only alignment cells are made with
    int m_rangeStart = 0, m_rangeEnd = 0;
    CString m_separators;
    int m_field = 0;
    int m_arrow = 0;
    int m_kind;
    bool m_dirty = true;
};

// A cell the user types into: while active, the grid's one edit box lies
// over it; when it is deactivated the cell takes the box's text as typed.
class CGridEditCell : public CGridTextCell {
public:
    CGridEditCell(CKVGrid* grid, COLORREF text, COLORREF back);
    int GetKind() const override { return kGridCellEdit; }
    void SetActive(int active) override;
    void Draw(CDC* dc, int left, int top, int right, int bottom) override;
    // Where the cell lies now (the grid sets it before opening the box).
    void SetRect(const CRect& r) { m_rect = r; }
    const CRect& GetRect() const { return m_rect; }

private:
    CRect m_rect;
};

// Range mode of SetText on its own: the bytes [start, start + count) of the
// text in the ANSI code page (at most 512 bytes of it), as wide text. A
// double-byte character cut by either end is left out whole, never shown
// half.
CString GridTextByteRange(const CString& text, int start, int count);
// Field mode of SetText on its own: the characters of field `field`
// (1-based) of the trimmed text, fields ended by any of the separators.
CString GridTextField(const CString& text, const CString& separators, int field);
