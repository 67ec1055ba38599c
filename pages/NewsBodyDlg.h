// The modal dialog that shows a long text read only: a news story or a
// company information text. "Mode" switches between the text as it came
// and the text folded to 32 columns, which reads better on a narrow screen.
//
// Callers hand over the text ready to show: converted to the user's Chinese
// (ForDisplay) with every line ending in CR LF (WithCrLf). Stories and
// company texts that arrive through the session are shown through
// NewsStory::Show (NewsStory.h), which never opens one dialog inside
// another and closes it with the session.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

class CNewsBodyDlg : public CDialog {
    DECLARE_DYNCREATE(CNewsBodyDlg)
public:
    // The widest line the folded text has, in columns (a Chinese character
    // takes two).
    static constexpr int kFoldColumns = 32;

    explicit CNewsBodyDlg(CWnd* parent = nullptr, const CString& text = CString());
    ~CNewsBodyDlg() override;

    // The given text folded: every line ended by CR LF that is longer than
    // 32 columns is broken so that no line is longer; a two-column
    // character that would start on column 32 starts the next line, so no
    // character is ever split. Empty lines stay; the text after the last
    // CR LF is copied unfolded; trailing white space is trimmed.
    static CString WrapText(const CString& text);
    // Every line end (LF, CR LF or a lone CR) as CR LF, the way the
    // multi-line box breaks lines.
    static CString WithCrLf(const CString& text);
    // A headline or story in the user's Chinese: Traditional shows GB2312
    // texts (letter 'S') converted to Big5 characters, Simplified shows
    // Big5 texts (letter 'C') converted to GB2312; everything else as it is.
    static CString ForDisplay(const CString& text, char letter, int language);

    // A caption in place of the template's (company information); empty
    // keeps the template's.
    void SetCaption(const CString& caption) { m_strCaption = caption; }

    // Mode 0 shows the given text, 1 the folded one.
    int GetMode() const { return m_nMode; }
    const CString& GetShownText() const { return m_strShown; }
    void OnMode();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnSize(UINT type, int cx, int cy) override;

    // The layout for the screen as it is now (portrait or landscape).
    static UINT LayoutForScreen();

protected:
    // The text box's sideways bar only while a line is wider than the box.
    void FitSidewaysBar();

    CString m_strShown;  // bound to the text box
    CString m_strGiven;
    CString m_strCaption;
    int m_nMode = 0;
};
