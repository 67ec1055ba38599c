#include "app/SettingDlg.h"

#include "app/KVPDAApp.h"
#include "platform/ui/ComboBox.h"
#include "res/ShellDialogs.h"

#include <cerrno>
#include <cwchar>
#include <limits>
#include <string>

IMPLEMENT_DYNAMIC(CSettingDlg, CDialog)

namespace {

struct Relabel {
    int id;
    const wchar_t* traditional;
    const wchar_t* simplified;
};

const Relabel kRelabels[] = {
    {IDC_SET_PASSWORD_LABEL, L"密碼:", L"密码:"},
    {IDC_SET_SERVER1_LABEL, L"服務器1:", L"服务器1:"},
    {IDC_SET_SERVER2_LABEL, L"服務器2:", L"服务器2:"},
    {IDC_SET_SERVER3_LABEL, L"服務器3:", L"服务器3:"},
    {IDC_SET_PROXY_LABEL, L"代理地址:", L"代理地址:"},
    {IDC_SET_NEWS_ALERT, L"新聞提醒:", L"新闻提醒:"},
    {IDC_SET_BROKEN_ALERT, L"斷線提醒:", L"断线提醒:"},
    {IDC_SET_BUFFER_LABEL, L"緩衝大小:", L"缓冲大小:"},
    {IDC_SET_GRID_LABEL, L"表格大小:", L"表格大小:"},
    {IDOK, L"確定", L"确定"},
    {IDCANCEL, L"取消", L"取消"},
};

// The control holds a whole number that fits an int (blanks around it
// allowed). The control becomes the one a failure focuses.
bool IsInteger(CWnd* dlg, CDataExchange* dx, int id) {
    if (!dx->PrepareEditCtrl(id)) return true;
    CString typed;
    dlg->GetDlgItemText(id, typed);
    typed.Trim();
    std::wstring w(typed.GetString());
    if (w.empty()) return false;
    wchar_t* end = nullptr;
    errno = 0;
    long long v = std::wcstoll(w.c_str(), &end, 10);
    return end && !*end && errno == 0 && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

}  // namespace

CSettingDlg::CSettingDlg() : CDialog(IDD_SETTING) {}
CSettingDlg::~CSettingDlg() = default;

void CSettingDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_SET_PASSWORD, m_strPassword);
    DDX_Text(dx, IDC_SET_SERVER1, m_strServer1);
    DDX_Text(dx, IDC_SET_SERVER2, m_strServer2);
    DDX_Text(dx, IDC_SET_SERVER3, m_strServer3);
    DDX_Text(dx, IDC_SET_PROXY, m_strProxy);
    DDX_Check(dx, IDC_SET_USE_PROXY, m_nIsProxy);
    DDX_Check(dx, IDC_SET_NEWS_ALERT, m_nNewAlert);
    DDX_Check(dx, IDC_SET_BROKEN_ALERT, m_nBrokenAlert);
    // Letters here keep the dialog open with the integer message, in the
    // user's language.
    if (dx->m_bSaveAndValidate && !IsInteger(this, dx, IDC_SET_BUFFER))
        dx->Fail(theApp.Lang(L"Please enter an integer.", L"請輸入整數。", L"请输入整数。"));
    // Any whole number is taken; above 1000 the command stores 1000. The
    // connection makes a working ring of whatever is stored.
    DDX_Text(dx, IDC_SET_BUFFER, m_nBufferSize);
    DDX_CBString(dx, IDC_SET_GRID, m_strGridSize);
}

BOOL CSettingDlg::OnInitDialog() {
    // The grid size's list is filled before the members reach the controls.
    if (CWnd* grid = GetDlgItem(IDC_SET_GRID))
        for (const wchar_t* s : {L"SMALL", L"MEDIUM", L"BIG"})
            grid->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    CDialog::OnInitDialog();
    const int language = theApp.m_settings.m_nLanguage;
    if (language == 0 || language == 2)
        for (const Relabel& r : kRelabels) SetDlgItemText(r.id, language == 0 ? r.traditional : r.simplified);
    return TRUE;
}
