// Command targets: the objects a command id travels through (view, document,
// frame, application). A class handles commands either by overriding
// OnCmdMsg or by listing handlers at run time:
//   AddCommandRange(1000, 1300, [this](UINT id) { OnPageCommand(id); });
//   AddUpdateCommandUIRange(1000, 1200, [](CCmdUI* ui) { ui->Enable(TRUE); });
#pragma once

#include <functional>
#include <vector>

#include "platform/Object.h"
#include "platform/Types.h"

class CCmdUI;
struct AFX_CMDHANDLERINFO;

constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // nCode CN_COMMAND: run the handler of nID; CN_UPDATE_COMMAND_UI: pExtra
    // is the CCmdUI to fill. TRUE when handled here.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    void AddCommand(UINT id, std::function<void()> fn);
    void AddCommandRange(UINT first, UINT last, std::function<void(UINT)> fn);
    void AddUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> fn);
    void AddUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> fn);

    // Wait cursor: nothing to show on this screen; kept for the calls.
    void BeginWaitCursor() {}
    void EndWaitCursor() {}
    void RestoreWaitCursor() {}

private:
    struct Entry {
        UINT first;
        UINT last;
        int code;
        std::function<void(UINT)> command;
        std::function<void(CCmdUI*)> update;
    };
    std::vector<Entry> m_commands;
};

// The state a command's user interface item should take.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bHandled = FALSE;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE) { m_bEnabled = on; m_bHandled = TRUE; }
    virtual void SetCheck(int check = 1) { m_nCheck = check; m_bHandled = TRUE; }
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const wchar_t*) { m_bHandled = TRUE; }
    // Routes the query through target; returns whether any handler answered.
    BOOL DoUpdate(CCmdTarget* target);
};

// The wait cursor of a long operation: nothing to show on this screen.
class CWaitCursor {
public:
    CWaitCursor() = default;
    void Restore() {}
};

class CWinApp;
CWinApp* AfxGetApp();
