/*
 * Builds and runs the modal message box. MessageBox first records the text, and if the test queue
 * holds a prepared answer it returns that answer without showing anything. Otherwise it fills an
 * in-memory dialog template and runs CMessageBoxDlg. That dialog lays itself out in OnInitDialog
 * from the button set chosen by the type's low four bits, sizes itself to the measured text,
 * centres on the screen and ends with the clicked button's id. Button captions come from a table
 * indexed by g_language, which SetMessageBoxLanguage sets, and the AfxMessageBox and
 * CWnd::MessageBox forms all route through MessageBox.
 */
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/StringTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Static.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowDC.h"

namespace msgbox_test {
// MessageBox pops prepared answers from the front of Answers and appends every text it is given to
// Texts, in call order.
std::deque<int>& Answers();
std::vector<CString>& Texts();
}  // namespace msgbox_test

namespace {

// Column of the caption table; 1 picks English. Out-of-range values are clamped when read, so 5
// acts as 2 and -1 acts as 0.
int g_language = 1;

const wchar_t* ButtonText(int id) {
    static const wchar_t* const texts[][3] = {
        // Traditional, English, Simplified
        {L"確定", L"OK", L"确定"},
        {L"取消", L"Cancel", L"取消"},
        {L"是", L"Yes", L"是"},
        {L"否", L"No", L"否"},
        {L"中止", L"Abort", L"中止"},
        {L"重試", L"Retry", L"重试"},
        {L"略過", L"Ignore", L"忽略"},
    };
    int lang = std::clamp(g_language, 0, 2);
    switch (id) {
    case IDOK: return texts[0][lang];
    case IDCANCEL: return texts[1][lang];
    case IDYES: return texts[2][lang];
    case IDNO: return texts[3][lang];
    case IDABORT: return texts[4][lang];
    case IDRETRY: return texts[5][lang];
    case IDIGNORE: return texts[6][lang];
    }
    // Ids outside the seven known ones get an empty caption.
    return L"";
}

// Maps the MB_TYPEMASK bits to the buttons in left-to-right order; MB_OK and any unknown type
// value give a lone OK.
std::vector<int> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

class CMessageBoxDlg : public CDialog {
public:
    CMessageBoxDlg(CString text, UINT type, CWnd* owner) : m_text(std::move(text)), m_type(type) {
        m_pParentWnd = owner;
    }

    BOOL OnInitDialog() override {
        std::vector<int> ids = Buttons(m_type);
        CSize scr = wm::ScreenSize();
        int margin = ui::Px(8);
        int btnW = ui::Px(56), btnH = ui::Px(22), gap = ui::Px(6);
        // Width that fits every button side by side plus both margins. With Px as identity, three
        // buttons need 3*(56+6)-6+2*8 = 196.
        int minW = static_cast<int>(ids.size()) * (btnW + gap) - gap + 2 * margin;
        // At least 200 wide, but never wider than the screen less 6 on each side.
        int width = std::min<int>(scr.cx - 2 * ui::Px(6), std::max(minW, ui::Px(200)));
        // Measure the text in the dialog font.
        CClientDC dc(this);
        CFont* old = dc.SelectObject(m_font.get());
        CRect tr(0, 0, width - 2 * margin, 0);
        // DT_CALCRECT paints nothing and grows tr's bottom to the wrapped height at this width.
        dc.DrawText(m_text, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        dc.SelectObject(old);
        // Text taller than half the screen is cut off; the static shows only what fits.
        int textH = std::min<int>(tr.Height(), scr.cy / 2);
        CRect win;
        GetWindowRect(&win);
        CRect client;
        GetClientRect(&client);
        // Frame and caption sizes are taken as window minus client, so the client area comes out
        // exactly as computed below.
        int ncW = win.Width() - client.Width(), ncH = win.Height() - client.Height();
        int clientH = margin + textH + margin + btnH + margin;
        int w = width + ncW, h = std::min<int>(clientH + ncH, scr.cy);
        MoveWindow((scr.cx - w) / 2, (scr.cy - h) / 2, w, h);
        m_static.Create(m_text, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, CRect(margin, margin, width - margin, margin + textH),
                        this, 0xFFFF);
        m_static.SetFont(m_font.get(), FALSE);
        int total = static_cast<int>(ids.size()) * (btnW + gap) - gap;
        int x = (width - total) / 2, y = margin + textH + margin;
        // MB_DEFBUTTON2 and MB_DEFBUTTON3 set bits 8-9. For example, MB_DEFBUTTON3 on MB_YESNO
        // gives 2, which is past its two buttons, so it falls back to the first.
        int def = ((m_type >> 8) & 3);
        if (def >= static_cast<int>(ids.size())) def = 0;
        m_buttons.clear();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto b = std::make_unique<CButton>();
            DWORD st = WS_VISIBLE | WS_TABSTOP | (static_cast<int>(i) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            b->Create(ButtonText(ids[i]), st, CRect(x, y, x + btnW, y + btnH), this, static_cast<UINT>(ids[i]));
            b->SetFont(m_font.get(), FALSE);
            x += btnW + gap;
            m_buttons.push_back(std::move(b));
        }
        SetDefID(static_cast<UINT>(ids[def]));
        m_buttons[def]->SetFocus();
        // Returns FALSE because focus has already been put on the default button.
        return FALSE;
    }

    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        UINT id = LOWORD(wp);
        if (HIWORD(wp) == BN_CLICKED) {
            // Any of the box's own buttons closes it with that id; Cancel of an OK/Cancel box ends
            // here too.
            for (int b : Buttons(m_type))
                if (static_cast<int>(id) == b) {
                    EndDialog(b);
                    return TRUE;
                }
            // Reached by an IDCANCEL that is not one of the box's buttons, as sent by Escape.
            if (id == IDCANCEL) {
                // Escape: a box without Cancel answers with its only or last button.
                std::vector<int> ids = Buttons(m_type);
                // MB_OK gives IDOK, MB_YESNO gives IDNO, and every other type gives IDCANCEL.
                EndDialog(ids.size() == 1 ? ids[0] : (m_type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL);
                return TRUE;
            }
        }
        // Other commands go to the base dialog.
        return CDialog::OnCommand(wp, lp);
    }

private:
    CString m_text;
    UINT m_type;
    CStatic m_static;
    std::vector<std::unique_ptr<CButton>> m_buttons;
};

}  // namespace

void SetMessageBoxLanguage(int language) { g_language = language; }
int GetMessageBoxLanguage() { return g_language; }

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    CString t = text ? text : L"";
    msgbox_test::Texts().push_back(t);
    // A queued test answer is returned before any dialog is built, so the text is still recorded
    // but nothing appears.
    if (!msgbox_test::Answers().empty()) {
        int a = msgbox_test::Answers().front();
        msgbox_test::Answers().pop_front();
        return a;
    }
    DialogTemplate tmpl;
    tmpl.id = 0;
    // Without a caption, the application name is used, or a fixed fallback name when there is no
    // application object.
    CString cap = caption ? caption : (AfxGetApp() ? AfxGetApp()->m_strAppName.GetString() : L"KVPDA");
    tmpl.caption = cap.GetString();
    // Initial size only; OnInitDialog resizes and centres the window.
    tmpl.cx = 120;
    tmpl.cy = 50;
    tmpl.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    tmpl.font = L"System";
    tmpl.pointSize = 9;
    CWnd* ownerWnd = owner ? CWnd::FromHandle(owner) : nullptr;
    CMessageBoxDlg dlg(t, type, ownerWnd);
    INT_PTR r = dlg.DoModalIndirect(tmpl);
    if (r <= 0) {
        // Cut short (quitting, or nothing answered it): the safe answer.
        std::vector<int> ids = Buttons(type);
        // Same choice as Escape in OnCommand: the lone button, else IDNO for Yes/No, else
        // IDCANCEL.
        return ids.size() == 1 ? ids[0] : (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    }
    return static_cast<int>(r);
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    // The main window, when there is one, owns the box. The caption is left null so MessageBox
    // picks the application name.
    return MessageBox(main ? main->m_hWnd : nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT) {
    // An unknown string id shows an empty text rather than failing.
    const wchar_t* s = LookupStringResource(stringId);
    return AfxMessageBox(s ? s : L"", type, 0);
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }
