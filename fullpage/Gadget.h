// The gadgets a full page is drawn from: small rectangles at fixed places
// on the page, each a caption (static), a symbol entry box (symbol) or a
// value cell bound to a symbol box and a field code (item). The page owns
// them in its gadget lists, feeds values into them and asks them to draw;
// a gadget knows its page only for the window, the scroll position and the
// edit message.
//
// Coordinates: a gadget's rectangle is in page coordinates (device pixels,
// before scrolling). Draw takes a DC that already carries the page's
// scroll offset (the page's paint DC, or a client DC the page prepared the
// same way), so gadgets draw at their page coordinates.
//
// Page files store gadgets as records (Load/Store below); the class names
// "CGadgetObj", "CGadgetStaticObj", "CGadgetSymbolObj", "CGadgetItemObj"
// are part of that format. A page file's coordinates and font sizes are
// device pixels, used as stored; only the layout calls of the built-in pages
// scale theirs to the screen.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Gdi.h"

#include <string>
#include <string_view>

class CDC;
class CArchiveReader;
class CArchiveWriter;
class CKvPDAFullPage;
class CGadgetSymbolObj;

// Sent by a symbol gadget to its page's window when the user has committed
// a new text: word parameter 0, long parameter the symbol gadget.
constexpr UINT WM_GADGETEDIT = WM_USER + 300;

// Gadget kinds as GetKind reports them.
enum GadgetKind { GADGET_SYMBOL = 2, GADGET_ITEM = 3, GADGET_PLAIN = 6 };

// Cell alignments.
enum GadgetAlign { ALIGN_CENTRE = 1, ALIGN_LEFT = 2, ALIGN_RIGHT = 3 };

// The longest text a gadget record may hold (characters); a longer one
// refuses the record.
constexpr std::size_t kMaxGadgetText = 1023;

class CGadgetObj : public CObject {
    DECLARE_DYNCREATE(CGadgetObj)
public:
    CGadgetObj();
    ~CGadgetObj() override = default;
    CGadgetObj(const CGadgetObj&) = delete;
    CGadgetObj& operator=(const CGadgetObj&) = delete;

    void SetOwner(CKvPDAFullPage* page) { m_pOwner = page; }
    CKvPDAFullPage* GetOwner() const { return m_pOwner; }

    virtual void Draw(CDC* dc);
    virtual int GetKind() const { return GADGET_PLAIN; }
    virtual void SetText(const CString& text) { m_text = text; }
    virtual CString GetText() const { return m_text; }

    // Reads the record of this class from a page file (false: refused; the
    // reader is then failed too). Store writes the same record.
    virtual bool Load(CArchiveReader& ar);
    virtual void Store(CArchiveWriter& ar) const;
    // The class name the page file knows this class by.
    virtual const char* RecordClassName() const { return "CGadgetObj"; }

    // ---- members ----
    CKvPDAFullPage* m_pOwner = nullptr;
    CString m_text;
    RECT m_rect{0, 0, 0, 0};
    WORD m_fileWord = 0;  // kept from the page file, not otherwise used
    COLORREF m_crBack = 0x9300;
    COLORREF m_crFrame = 0x2068FF;
    COLORREF m_crText = 0xE1E4FF;
    LOGFONT m_font{};
    CString m_key;
    CString m_caption;
    int m_bFrame = 1;

protected:
    bool LoadBase(CArchiveReader& ar);
    void StoreBase(CArchiveWriter& ar) const;
};

// A caption in a filled box, framed when the frame switch is set.
class CGadgetStaticObj : public CGadgetObj {
    DECLARE_DYNCREATE(CGadgetStaticObj)
public:
    void Draw(CDC* dc) override;
    const char* RecordClassName() const override { return "CGadgetStaticObj"; }

private:
    // The caption as drawn in the current language.
    const CString& ShownCaption();
    CString m_shownFrom, m_shown;
    int m_bShownConverted = 0;
};

// The entry box of a symbol gadget: Enter commits the typed text (in
// capitals), the up and down arrows step a numeric symbol and commit it, a
// tap selects the whole text.
class CGadgetEdit : public CEdit {
public:
    CGadgetEdit() = default;
    ~CGadgetEdit() override;

    CString m_text;                        // last text committed or set by the page
    CGadgetSymbolObj* m_pGadget = nullptr;
    CFont m_font;
    int m_bCreated = 0;

    // Sets the stored text and, when the window exists, the control's.
    void SetBoxText(const CString& text);

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    void StepNumber(int delta);
};

class CGadgetSymbolObj : public CGadgetObj {
    DECLARE_DYNCREATE(CGadgetSymbolObj)
public:
    CGadgetSymbolObj();
    ~CGadgetSymbolObj() override;

    void Draw(CDC* dc) override;
    int GetKind() const override { return GADGET_SYMBOL; }
    bool Load(CArchiveReader& ar) override;
    void Store(CArchiveWriter& ar) const override;
    const char* RecordClassName() const override { return "CGadgetSymbolObj"; }

    // Makes the entry box (hidden until the page draws the gadget) or moves
    // an existing one; nothing for a gadget without a box.
    void CreateEdit();
    // The user entered text: when it differs from the gadget's text
    // (ignoring case) it becomes the text and the page is told.
    void CommitEditText(const CString& text);
    // Sets the text of the gadget and of its box.
    void SetTextAndBox(const CString& text);

    // ---- members ----
    int m_bCheck = 0;
    WORD m_rollCount = 0;
    int m_bPlainRetryDone = 0;
    CString m_mask = L"*";
    CString m_symbol;
    CString m_followKey;
    int m_bMonthRoll = 0;
    int m_bRequestWhenEmpty = 0;
    int m_bNoBox = 0;
    int m_spare = 0;
    int m_maxRolls = 0;
    CGadgetEdit m_edit;

    // What the page subscribed for this gadget (empty: nothing), so that
    // the release undoes exactly that whatever the symbol has become since.
    CString m_subscribedCode;
};

class CGadgetItemObj : public CGadgetObj {
    DECLARE_DYNCREATE(CGadgetItemObj)
public:
    void Draw(CDC* dc) override;
    int GetKind() const override { return GADGET_ITEM; }
    // Cuts the value by the byte span or the piece, trims it and, in
    // Simplified Chinese, converts it; the result becomes the text.
    void SetText(const CString& value) override;
    // SetText, telling whether the text changed.
    bool UpdateText(const CString& value);
    bool Load(CArchiveReader& ar) override;
    void Store(CArchiveWriter& ar) const override;
    const char* RecordClassName() const override { return "CGadgetItemObj"; }

    // Stores the span only when first < last.
    void SetByteSpan(DWORD first, DWORD last);
    void SetDisplayFormat(const CString& separators, int piece) {
        m_separators = separators;
        m_piece = piece;
    }

    // ---- members ----
    DWORD m_formatter = 0;  // kept from the page file, never called
    int m_align = 0;
    int m_mode = 0;
    CString m_sourceKey;
    CString m_fieldCode;
    int m_bMode1 = 0, m_bMode2 = 0;
    int m_bChanged = 0;
    CString m_separators;
    int m_piece = 0;
    DWORD m_spanFirst = 0, m_spanLast = 0;

    // What the page watches for this cell (m_bWatching 0: nothing).
    int m_bWatching = 0;
    CString m_watchKey;
    int m_watchField = 0;
    int m_watchRow = 0;
};

// The default font of a gadget: height -10, "Arial", out-precision 6,
// pitch-and-family 0x22.
LOGFONT DefaultGadgetFont();
// Sets a LOGFONT's face from text (cut to the face size).
void SetFontFace(LOGFONT& lf, const wchar_t* face);

// Page files may carry any 32-bit position, extent and font size. Drawing
// and scrolling bring them into these ranges, far beyond any screen, where
// clipping, centring and measuring cannot overflow; the stored values stay
// as they are.
constexpr LONG kMaxDrawCoordinate = 1 << 20;
constexpr LONG kMaxDrawFontSize = 4096;
LONG DrawCoordinate(LONG v);
CRect DrawRect(const RECT& r);
LOGFONT DrawFont(const LOGFONT& lf);

// The value cut as an item's byte span takes it: bytes first..last of the
// value in the 8-bit code page, a double-byte character never split.
CString CutByteSpan(const CString& value, DWORD first, DWORD last);
// Piece n (from 1) of the value split at any of the separators.
CString CutPiece(const CString& value, const CString& separators, int piece);
