// CDialog: a dialog built from a template (DialogTemplate.h). DoModal runs
// it in a modal loop that keeps timers and the rest of the program running,
// with its owner disabled, and returns the EndDialog value (-1 when the
// template is missing or the loop was cut short: program quitting, window
// gone, or a test that left it unanswered).
//
// Enter presses the default button (IDOK unless a default push button
// says otherwise), Escape cancels, Tab moves between WS_TABSTOP controls.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Wnd.h"

class CDataExchange;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Runs a template that is not registered (message boxes, tests).
    INT_PTR DoModalIndirect(const DialogTemplate& tmpl);
    // Modeless.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate& tmpl, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx) {}
    // Moves data between members and controls; FALSE when a field failed
    // its check (the user was told and the field has the focus).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void SetDefID(UINT id) { m_defId = id; }
    DWORD GetDefID() const { return m_defId; }
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* ctrl);
    UINT GetTemplateId() const { return m_nIDTemplate; }

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

protected:
    void OnClose() override;
    BOOL CreateFromTemplate(const DialogTemplate& tmpl, CWnd* parent, bool modal);

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    int m_nModalResult = -1;
    bool m_ended = false;
    bool m_modal = false;
    UINT m_defId = IDOK;
    std::unique_ptr<CFont> m_font;
};

// ---- data exchange ----

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_pDlgWnd(dlg), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Tells the user (when message is given), focuses the last prepared
    // control and abandons the exchange.
    [[noreturn]] void Fail(const wchar_t* message = nullptr);

    HWND m_hWndLastControl = nullptr;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
// Integers: "Please enter an integer." when the text is not one.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);
// Combo box text: on save the edit (or selected) text; on load the item
// that starts with the text is selected, or the text put in the edit.
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_Control(CDataExchange* dx, int id, CWnd& ctrl);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);

// True when the window is a dialog's (tests, message routing).
bool IsDialogWindow(HWND h);
extern const wchar_t* const kDialogClass;
