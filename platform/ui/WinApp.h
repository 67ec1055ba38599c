// CWinApp: the application object. AfxWinMain runs InitInstance, the
// message loop (Run) and ExitInstance.
//
// Run honours two settings of the environment:
//   KVPDA_RUN_SECONDS=N  ends the run N seconds of the program clock after
//                        AfxWinMain began (after Run began when Run is called
//                        alone); a modal box up during InitInstance ends at
//                        that time too, and the loop then ends at once;
//   KVPDA_SCREENSHOT=F   writes the screen as PNG to F when the loop ends.
// Headless (KVPDA_HEADLESS=1) the loop drives the clock by itself: it waits
// for the next timer (jumping there when the clock is manual).
#pragma once

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/WinDefs.h"

class CWnd;
class CDocTemplate;

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing } m_nShellCommand = FileNew;
    CString m_strFileName;
    virtual ~CCommandLineInfo() = default;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    CString m_strAppName;
    LPCTSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_argc = 0;
    char** m_argv = nullptr;

    virtual BOOL InitApplication() { return TRUE; }
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    // The message loop; returns the exit code.
    virtual int Run();
    // Called when the queue is empty; TRUE asks for more idle calls.
    virtual BOOL OnIdle(LONG count);
    virtual BOOL PreTranslateMessage(MSG* msg);

    void AddDocTemplate(CDocTemplate* tmpl);  // the application owns it
    CDocTemplate* GetFirstDocTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    virtual void OnFileNew();

    // Profile (registry) functions under the key SetRegistryKey names.
    void SetRegistryKey(LPCTSTR key);
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);

    CWnd* GetMainWnd() const { return m_pMainWnd; }
    // Destroys the main window and the templates' objects (also at exit).
    void CloseAllDocuments(BOOL endSession);

    // Nesting the program's tick can check to refuse running inside itself:
    // modal loops running now, and message dispatches on the stack.
    static int GetModalDepth();
    static int GetDispatchDepth();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) override;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// Runs the application object: InitInstance, Run, ExitInstance.
int AfxWinMain(int argc, char** argv);
