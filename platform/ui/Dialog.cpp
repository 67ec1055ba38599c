/*
 * Builds dialog windows from templates and runs them either modally or modelessly, and gives them
 * keyboard navigation. Creation sizes and centres the frame, creates the controls, applies the
 * font and then sends WM_INITDIALOG. DoModalIndirect disables the owner, runs a loop until
 * EndDialog sets m_ended, then destroys the window and restores focus. Enter, Escape and Tab are
 * turned into commands or focus moves in PreTranslateMessage. The DDX and DDV functions move
 * values between members and controls. A validation failure throws from Fail, and UpdateData turns
 * that into FALSE.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <limits>

#include "platform/ui/Button.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

const wchar_t* const kDialogClass = L"#32770";

namespace {

// Used only as an exception type. Fail throws it and UpdateData catches it.
struct DataExchangeFailure {};

// The first control with WS_TABSTOP, visible and enabled.
HWND FirstTabStop(HWND dlg) {
    WndRec* r = wm::Lookup(dlg);
    if (!r) return nullptr;
    // The order of children serves as the tab order.
    for (WndRec* c : r->children)
        if (c->alive && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return c->h;
    return nullptr;
}

HWND StepTabStop(HWND dlg, HWND from, bool forward) {
    WndRec* r = wm::Lookup(dlg);
    if (!r) return nullptr;
    std::vector<HWND> stops;
    for (WndRec* c : r->children)
        if (c->alive && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED))
            stops.push_back(c->h);
    // Focus is first climbed up to the dialog's direct child. A focus that is not on any tab stop
    // then goes to the first one, and movement wraps at both ends. For example, with 3 stops,
    // moving backward from index 0 gives (0 + 3 - 1) % 3 = 2.
    if (stops.empty()) return nullptr;
    // The focus may sit in a child of a control (a combo box's edit).
    HWND ctl = from;
    while (ctl && GetParent(ctl) != dlg) ctl = GetParent(ctl);
    auto it = std::find(stops.begin(), stops.end(), ctl);
    if (it == stops.end()) return stops.front();
    std::size_t i = static_cast<std::size_t>(it - stops.begin());
    i = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    return stops[i];
}

}  // namespace

bool IsDialogWindow(HWND h) {
    WndRec* r = wm::Lookup(h);
    return r && r->cls == kDialogClass;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    if (m_hWnd) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(const DialogTemplate& t, CWnd* parent, bool modal) {
    CRect r = DialogUnitsToPixels(t.x, t.y, t.cx, t.cy);
    // A dialog is always a top-level popup, so the template's child and visible bits are removed.
    DWORD style = (t.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    // The template gives the client size; the frame adds the caption and border.
    WndRec probe;
    probe.style = style;
    probe.rect = CRect(0, 0, 10000, 10000);
    // The template gives the client size. The non-client insets for this style are measured on a
    // temporary record so they can be added to get the frame size.
    CRect ins = wm::NonClientInsets(&probe);
    int w = r.Width() + ins.left + ins.right;
    int h = r.Height() + ins.top + ins.bottom;
    CSize scr = wm::ScreenSize();
    // The frame is limited to the screen size and then centred on it.
    w = std::min<int>(w, scr.cx);
    h = std::min<int>(h, scr.cy);
    CWnd* owner = parent ? parent : AfxGetMainWnd();
    HWND ownerH = owner ? owner->m_hWnd : nullptr;
    if (owner && owner->m_hWnd) {
        // The dialog is owned by the owner's top-level window rather than by a child control.
        if (CWnd* top = owner->GetTopLevelParent()) ownerH = top->m_hWnd;
    }
    m_pParentWnd = owner;
    m_ended = false;
    m_nModalResult = -1;
    m_modal = modal;
    if (!CreateEx(0, kDialogClass, t.caption, style, (scr.cx - w) / 2, (scr.cy - h) / 2, w, h, ownerH, 0))
        return FALSE;
    // The dialog font.
    LOGFONT lf{};
    // Points are converted to a negative pixel height with rounding. At 8 points and 96 DPI this
    // gives -(768 + 36) / 72 = -11. Without a point size, 8 is used.
    lf.lfHeight = -((t.pointSize > 0 ? t.pointSize : 8) * wm::ScreenDpi() + 36) / 72;
    // lf is zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name stays
    // terminated.
    std::wcsncpy(lf.lfFaceName, t.font ? t.font : L"System", LF_FACESIZE - 1);
    m_font = std::make_unique<CFont>();
    m_font->CreateFontIndirect(&lf);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*m_font)), FALSE);
    for (const DialogItem& it : t.items) {
        CRect ir = DialogUnitsToPixels(it.x, it.y, it.cx, it.cy);
        DWORD is = it.style | WS_CHILD | WS_VISIBLE;
        HWND c = ::CreateWindowEx(it.exStyle, it.cls, it.text, is, ir.left, ir.top, ir.Width(), ir.Height(), m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<std::intptr_t>(it.id)), nullptr, nullptr);
        if (c) ::SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*m_font)), FALSE);
        // Only a BUTTON item with the BS_DEFPUSHBUTTON style becomes the id that Enter activates.
        if (c && (is & BS_TYPEMASK) == BS_DEFPUSHBUTTON && std::wcscmp(it.cls, L"BUTTON") == 0) m_defId = it.id;
    }
    // OnInitDialog may end or destroy the dialog, so m_hWnd is checked again afterwards. A nonzero
    // result asks for focus on the first tab stop, or on the dialog itself if it has none.
    LRESULT focusDefault = SendMessage(WM_INITDIALOG, 0, 0);
    if (!m_hWnd) return FALSE;
    if (!(t.style & WS_VISIBLE) && modal) ShowWindow(SW_SHOW);
    if (!modal) ShowWindow(SW_SHOW);
    if (focusDefault && m_hWnd) {
        if (HWND f = FirstTabStop(m_hWnd))
            ::SetFocus(f);
        else
            ::SetFocus(m_hWnd);
    }
    return m_hWnd != nullptr;
}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
    if (!t) return -1;
    return DoModalIndirect(*t);
}

INT_PTR CDialog::DoModalIndirect(const DialogTemplate& tmpl) {
    // A dialog object that already has a window cannot run modally and returns -1.
    if (m_hWnd) return -1;
    DialogTemplate copy = tmpl;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND ownerTop = nullptr;
    if (owner && owner->m_hWnd) ownerTop = owner->GetTopLevelParent() ? owner->GetTopLevelParent()->m_hWnd : nullptr;
    bool ownerWasEnabled = ownerTop && ::IsWindowEnabled(ownerTop);
    HWND oldFocus = ::GetFocus();
    if (!CreateFromTemplate(copy, owner, true)) {
        // If EndDialog was called during initialisation, its result is returned even though
        // creation failed.
        return m_ended ? m_nModalResult : -1;
    }
    // The owner is disabled only if it was enabled, so that only this call re-enables it.
    if (ownerWasEnabled) ::EnableWindow(ownerTop, FALSE);
    HWND self = m_hWnd;
    bool finished = wm::RunModalLoop(self, [this] { return m_ended; });
    // A loop that ends without EndDialog gives -1.
    if (!finished && !m_ended) m_nModalResult = -1;
    if (ownerWasEnabled && ::IsWindow(ownerTop)) ::EnableWindow(ownerTop, TRUE);
    if (m_hWnd) DestroyWindow();
    // Focus goes back to where it was before the dialog, if that window still exists.
    if (::IsWindow(oldFocus)) ::SetFocus(oldFocus);
    m_modal = false;
    return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t) return FALSE;
    DialogTemplate copy = *t;
    return CreateFromTemplate(copy, parent, false);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& tmpl, CWnd* parent) {
    m_nIDTemplate = tmpl.id;
    return CreateFromTemplate(tmpl, parent, false);
}

// Setting m_ended stops the modal loop. A modal dialog is only hidden here, and DoModalIndirect
// destroys it after the loop.
void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    m_ended = true;
    // A modeless dialog is destroyed at once; a modal one when its loop ends.
    if (!m_modal && m_hWnd) DestroyWindow();
    else if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When validation fails, the dialog stays open and focus is on the control that failed.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnClose() { OnCancel(); }

// With save set, values go from the controls to the members, and a failed check returns FALSE.
// Without save, the members fill the controls.
BOOL CDialog::UpdateData(BOOL save) {
    CDataExchange dx(this, save);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::NextDlgCtrl() {
    if (HWND n = StepTabStop(m_hWnd, ::GetFocus(), true)) ::SetFocus(n);
}
void CDialog::PrevDlgCtrl() {
    if (HWND n = StepTabStop(m_hWnd, ::GetFocus(), false)) ::SetFocus(n);
}
void CDialog::GotoDlgCtrl(CWnd* ctrl) {
    if (ctrl && ctrl->m_hWnd) ::SetFocus(ctrl->m_hWnd);
}

BOOL CDialog::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // The result of OnInitDialog becomes the message result. CreateFromTemplate reads it to decide
    // where focus goes.
    if (msg == WM_INITDIALOG) {
        BOOL r = OnInitDialog();
        if (result) *result = r;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wp, lp, result);
}

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp) {
    // The base handler runs first, so mapped command handlers take priority over the built-in OK
    // and Cancel handling.
    if (CWnd::OnCommand(wp, lp)) return TRUE;
    UINT id = LOWORD(wp);
    UINT code = HIWORD(wp);
    // lp is 0 for a command that comes from a menu, an accelerator, or Enter when no control has
    // the default id. This lets IDOK and IDCANCEL work without buttons.
    if (code == BN_CLICKED || lp == 0) {
        if (id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* m) {
    // Only key messages for the dialog or its descendants are handled. The window with the key is
    // asked what keys it wants, and DLGC_WANTALLKEYS hands the key back to it.
    if (!m_hWnd || (m->message != WM_KEYDOWN && m->message != WM_CHAR)) return FALSE;
    if (m->hwnd != m_hWnd && !::IsChild(m_hWnd, m->hwnd)) return FALSE;
    UINT code = static_cast<UINT>(::SendMessage(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m)));
    if (code & DLGC_WANTALLKEYS) return FALSE;
    UINT key = static_cast<UINT>(m->wParam);
    if (m->message == WM_CHAR) {
        // The characters of keys handled on their key-down.
        return key == L'\r' || key == 27 || (key == L'\t' && !(code & DLGC_WANTTAB));
    }
    switch (key) {
    case VK_RETURN: {
        UINT id = m_defId;
        HWND focus = ::GetFocus();
        UINT fc = focus ? static_cast<UINT>(::SendMessage(focus, WM_GETDLGCODE, 0, 0)) : 0;
        // A focused push button takes precedence over the default id. A disabled target button
        // swallows the key without sending a command.
        if (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) id = static_cast<UINT>(::GetDlgCtrlID(focus));
        HWND btn = ::GetDlgItem(m_hWnd, static_cast<int>(id));
        if (btn && !::IsWindowEnabled(btn)) return TRUE;
        ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
        return TRUE;
    }
    case VK_ESCAPE: {
        // The Cancel command is sent even when there is no IDCANCEL button, in which case lp is 0.
        HWND btn = ::GetDlgItem(m_hWnd, IDCANCEL);
        ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
        return TRUE;
    }
    case VK_TAB:
        // Tab always moves forward here, and a window that wants Tab keeps it.
        if (code & DLGC_WANTTAB) return FALSE;
        NextDlgCtrl();
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// data exchange

HWND CDataExchange::PrepareCtrl(int id) {
    // The control is remembered so that a later Fail or DDV call acts on it. That is why each DDV
    // call has to follow the DDX call for its control.
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    m_hWndLastControl = h;
    return h;
}

// This never returns. It shows the message if one is given, puts focus on the last prepared
// control and selects its text, then throws to UpdateData.
void CDataExchange::Fail(const wchar_t* message) {
    if (message) AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        ::SendMessage(m_hWndLastControl, 0x00B1 /*EM_SETSEL*/, 0, -1);
    }
    throw DataExchangeFailure{};
}

namespace {

CString CtrlText(HWND h) {
    int n = ::GetWindowTextLength(h);
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    // The string is built from the count actually copied rather than from the earlier length.
    int got = ::GetWindowText(h, buf.data(), n + 1);
    return CString(buf.c_str(), got);
}

template <typename T>
void TextNumber(CDataExchange* dx, int id, T& value, const wchar_t* fmt, const wchar_t* failMessage) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        CString s = CtrlText(h);
        s.Trim();
        std::wstring w(s.GetString());
        wchar_t* end = nullptr;
        errno = 0;
        if constexpr (std::is_floating_point_v<T>) {
            double v = std::wcstod(w.c_str(), &end);
            if (w.empty() || !end || *end || errno) dx->Fail(failMessage);
            value = static_cast<T>(v);
        } else {
            long long v = std::wcstoll(w.c_str(), &end, 10);
            bool bad = w.empty() || !end || *end || errno;
            // Integers are parsed as long long and then range-checked against T. For UINT, "-5"
            // fails. For int, "3000000000" fails.
            if (!bad && std::is_unsigned_v<T> && v < 0) bad = true;
            if (!bad && (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                         v > static_cast<long long>(std::numeric_limits<T>::max())))
                bad = true;
            if (bad) dx->Fail(failMessage);
            value = static_cast<T>(v);
        }
    } else {
        CString s;
        // When loading, the value is written with the format passed in. For doubles, "%.15g" keeps
        // up to 15 significant digits.
        s.Format(fmt, value);
        ::SetWindowText(h, s);
    }
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = CtrlText(h);
    else
        ::SetWindowText(h, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { TextNumber(dx, id, value, L"%d", L"Please enter an integer."); }
void DDX_Text(CDataExchange* dx, int id, long& value) { TextNumber(dx, id, value, L"%ld", L"Please enter an integer."); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    TextNumber(dx, id, value, L"%u", L"Please enter a positive integer.");
}
void DDX_Text(CDataExchange* dx, int id, double& value) { TextNumber(dx, id, value, L"%.15g", L"Please enter a number."); }

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    // The group runs from this control to the next WS_GROUP.
    WndRec* r = wm::Lookup(h);
    if (!r || !r->parent) return;
    auto& sib = r->parent->children;
    auto it = std::find(sib.begin(), sib.end(), r);
    // When saving, -1 means no button in the group is checked. If several are checked, the last
    // one wins.
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (auto g = it; g != sib.end(); ++g, ++index) {
        // The group is this control plus the following siblings, up to the next one with WS_GROUP.
        // When loading, only the button at index value is checked, so -1 clears them all.
        if (g != it && ((*g)->style & WS_GROUP)) break;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage((*g)->h, BM_GETCHECK, 0, 0)) value = index;
        } else {
            ::SendMessage((*g)->h, BM_SETCHECK, index == value ? 1 : 0, 0);
        }
    }
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    constexpr UINT CB_SELECTSTRING_ = 0x014D;
    if (dx->m_bSaveAndValidate) {
        value = CtrlText(h);
    } else {
        // If no list item matches, the text is put in the edit part instead.
        if (::SendMessage(h, CB_SELECTSTRING_, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
            -1)
            ::SetWindowText(h, value);
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    constexpr UINT CB_GETCURSEL_ = 0x0147, CB_SETCURSEL_ = 0x014E;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL_, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL_, static_cast<WPARAM>(index), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    constexpr UINT LB_SETCURSEL_ = 0x0186, LB_GETCURSEL_ = 0x0188;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, LB_GETCURSEL_, 0, 0));
    else
        ::SendMessage(h, LB_SETCURSEL_, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    constexpr UINT LB_SELECTSTRING_ = 0x018C, LB_GETCURSEL_ = 0x0188, LB_GETTEXT_ = 0x0189, LB_GETTEXTLEN_ = 0x018A;
    if (dx->m_bSaveAndValidate) {
        int sel = static_cast<int>(::SendMessage(h, LB_GETCURSEL_, 0, 0));
        // With no selection the value is made empty.
        if (sel < 0) {
            value.Empty();
            return;
        }
        int n = static_cast<int>(::SendMessage(h, LB_GETTEXTLEN_, static_cast<WPARAM>(sel), 0));
        std::wstring buf(static_cast<std::size_t>(std::max(n, 0)) + 1, L'\0');
        ::SendMessage(h, LB_GETTEXT_, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf.data()));
        value = buf.c_str();
    } else {
        ::SendMessage(h, LB_SELECTSTRING_, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& ctrl) {
    // A control that is already attached is left alone, so repeated UpdateData calls do not
    // subclass it twice.
    if (ctrl.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (h) ctrl.SubclassWindow(h);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    // When saving, a string that is too long fails. When loading, the limit is set on the last
    // prepared edit control instead.
    if (dx->m_bSaveAndValidate && value.GetLength() > maxChars) {
        CString m;
        m.Format(L"Enter no more than %d characters.", maxChars);
        dx->Fail(m);
    } else if (!dx->m_bSaveAndValidate && dx->m_hWndLastControl) {
        ::SendMessage(dx->m_hWndLastControl, 0x00C5 /*EM_LIMITTEXT*/, static_cast<WPARAM>(maxChars), 0);
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
    // The check runs only when saving. On failure, focus goes to the control prepared last.
    if (dx->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
        CString m;
        m.Format(L"Enter an integer between %d and %d.", minVal, maxVal);
        dx->Fail(m);
    }
}
