// Edit controls: typing, caret keys, selection, limits, password, read-only,
// multi-line wrapping and scrolling, notifications.
#include <gtest/gtest.h>

#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// The same recording parent as the button tests, with Count added to tally notes with a given
// notification code from any control.
class Parent : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> notes;  // (id, code)
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        notes.emplace_back(LOWORD(wp), HIWORD(wp));
        return CWnd::OnCommand(wp, lp);
    }
    int Count(UINT code) const {
        int n = 0;
        for (auto& p : notes) n += p.second == code;
        return n;
    }
};

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    }
    void TearDown() override {
        parent.DestroyWindow();
        TestDriver::Reset();
    }
    // Reads the control's current text into a CString for direct comparison.
    CString Text(CEdit& e) {
        CString s;
        e.GetWindowText(s);
        return s;
    }
    Parent parent;
};

TEST_F(EditTest, TypingInsertsAtTheCaretAndKeysEdit) {
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 150, 30), &parent, 1));
    TestDriver::TapWindow(&e);
    EXPECT_EQ(CWnd::GetFocus(), &e);
    TestDriver::Type(L"0005");
    EXPECT_EQ(Text(e), CString(L"0005"));
    // Trace of the edits: Home then Delete turns "0005" into "005". Right puts the caret after the
    // first 0, and "." gives "0.05". End then Back gives "0.0", and "HK" gives "0.0HK".
    TestDriver::Key(VK_HOME);
    TestDriver::Key(VK_DELETE);
    TestDriver::Key(VK_RIGHT);
    TestDriver::Type(L".");
    TestDriver::Key(VK_END);
    TestDriver::Key(VK_BACK);
    TestDriver::Type(L"HK");
    EXPECT_EQ(Text(e), CString(L"0.0HK"));
    // SetSel(0, -1) selects everything, and GetSel reports an end of 5, the text's length.
    e.SetSel(0, -1);
    int a, b;
    e.GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5);
    TestDriver::Type(L"x");  // replaces the selection
    EXPECT_EQ(Text(e), CString(L"x"));
    // Enter does not enter a single line; its parent sees it through WM_CHAR only.
    TestDriver::Key(VK_RETURN);
    EXPECT_EQ(Text(e), CString(L"x"));
    // The text changed ten times above: four typed digits, the delete, the dot, the backspace, two
    // letters and the replacing x. The check asks only for eight or more.
    EXPECT_GE(parent.Count(EN_CHANGE), 8);
    // Focus arrived once, from the first tap, and the later keys do not refocus the box.
    EXPECT_EQ(parent.Count(EN_SETFOCUS), 1);
}

TEST_F(EditTest, SetWindowTextResetsTheCaretAndCutsLineBreaksOnOneLine) {
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 150, 30), &parent, 1));
    e.SetWindowText(L"first\r\nsecond");
    EXPECT_EQ(Text(e), CString(L"first"));
    EXPECT_EQ(e.GetLineCount(), 1);
    int a, b;
    e.GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    // Text set by the program does not count as a modification by the user.
    EXPECT_FALSE(e.GetModify());
}

TEST_F(EditTest, LimitNumberCaseAndReadOnly) {
    struct Case {
        DWORD style;
        int limit;
        const wchar_t* typed;
        const wchar_t* want;
    } cases[] = {
        {0, 3, L"abcdef", L"abc"},
        {ES_NUMBER, 0, L"1a2b3", L"123"},
        {ES_UPPERCASE, 0, L"hsbc", L"HSBC"},
        {ES_LOWERCASE, 0, L"ABC", L"abc"},
        {ES_READONLY, 0, L"abc", L""},
    };
    // Each case gets a fresh id, from 11 upward, so notes from different boxes stay apart.
    UINT id = 10;
    for (const Case& c : cases) {
        CEdit e;
        ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | c.style, CRect(10, 10, 150, 30), &parent, ++id));
        // A limit of 0 in the table means the case sets no limit at all.
        if (c.limit) e.LimitText(c.limit);
        e.SetFocus();
        TestDriver::Type(c.typed);
        EXPECT_EQ(Text(e), CString(c.want)) << c.typed;
    }
    // Three EN_MAXTEXT notes match the three characters ("d", "e", "f") that the three-character
    // limit turned away.
    EXPECT_EQ(parent.Count(EN_MAXTEXT), 3);
}

TEST_F(EditTest, PasswordShowsStarsButKeepsTheText) {
    TestDriver::RecordDrawnTexts();
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | ES_PASSWORD, CRect(10, 10, 150, 30), &parent, 1));
    e.SetFocus();
    TestDriver::Type(L"secret");
    EXPECT_EQ(Text(e), CString(L"secret"));
    EXPECT_EQ(e.GetPasswordChar(), L'*');
    e.Invalidate();
    // The box is invalidated and the log cleared before the pump, so the log holds only this
    // repaint's texts.
    TextLog::Clear();
    TestDriver::Pump();
    EXPECT_TRUE(TextLog::Find(L"secret").empty());
    // The six characters of the text are drawn as six stars.
    EXPECT_FALSE(TextLog::Find(L"******").empty());
    // Copying a password gives nothing away.
    e.SetSel(0, -1);
    e.Copy();
    e.SetSel(6, 6);
    CEdit other;
    ASSERT_TRUE(other.Create(WS_VISIBLE, CRect(10, 40, 150, 60), &parent, 2));
    other.Paste();
    EXPECT_EQ(Text(other), CString(L""));
}

// A one-line box takes from a paste what typing could put there: the first
// line without control characters, within its limit.
TEST_F(EditTest, APasteIntoOneLineDropsControlCharactersAndKeepsTheLimit) {
    CEdit source;
    ASSERT_TRUE(source.Create(WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 150, 60), &parent, 1));
    // Keeping only the printable characters of the first line gives "abcde". The \x01, \x7F, tab
    // and \x1B are dropped, and the line break ends the paste. With a limit of 3 this becomes
    // "abc".
    source.SetWindowText(L"ab\x01" L"c\x7F" L"d\te\x1B\r\nsecond line");
    source.SetSel(0, -1);
    source.Copy();
    struct Case { int limit; const wchar_t* want; };
    UINT id = 10;
    // Each case pastes the same clipboard contents into a fresh box with its own id.
    for (const Case& c : {Case{0, L"abcde"}, Case{3, L"abc"}}) {
        CEdit one;
        ASSERT_TRUE(one.Create(WS_VISIBLE | WS_BORDER, CRect(10, 70, 150, 90), &parent, ++id));
        if (c.limit) one.LimitText(c.limit);
        one.Paste();
        EXPECT_EQ(Text(one), CString(c.want));
    }
}

TEST_F(EditTest, TapPlacesTheCaretBetweenCharacters) {
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 30), &parent, 1));
    e.SetWindowText(L"WWWW");
    CRect wr;
    e.GetWindowRect(&wr);
    // A point 3 px inside the right edge is past the last W, so the caret lands at 4, the end of
    // the text.
    TestDriver::Tap(CPoint(wr.right - 3, wr.CenterPoint().y));  // past the end
    int a, b;
    e.GetSel(a, b);
    EXPECT_EQ(a, 4);
    // A point 2 px from the left edge falls before the first W, so the caret lands at 0.
    TestDriver::Tap(CPoint(wr.left + 2, wr.CenterPoint().y));
    e.GetSel(a, b);
    EXPECT_EQ(a, 0);
    TestDriver::Advance(1000);  // the taps above are no longer half of a double tap
    // The double tap selects the whole word, characters 0 to 4.
    TestDriver::DoubleTap(CPoint(wr.left + 5, wr.CenterPoint().y));
    e.GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 4);
}

TEST_F(EditTest, MultiLineWrapsKeepsLineEndsAndScrolls) {
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL,
                         CRect(10, 10, 130, 80), &parent, 1024));
    CString story;
    // Thirty lines, each ending in CR LF and each wider than the 120 px box, so wrapping gives
    // more than 30 displayed lines.
    for (int i = 0; i < 30; ++i) story += L"HSBC Holdings reports interim results\r\n";
    e.SetWindowText(story);
    EXPECT_GT(e.GetLineCount(), 30);  // wrapped
    EXPECT_EQ(e.GetFirstVisibleLine(), 0);
    // SB_PAGEDOWN moves the first visible line down by a page, SB_BOTTOM moves it further, and
    // SB_TOP returns it to 0.
    e.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    int first = e.GetFirstVisibleLine();
    EXPECT_GT(first, 0);
    e.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_GT(e.GetFirstVisibleLine(), first);
    e.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(e.GetFirstVisibleLine(), 0);
    // Read-only: typing changes nothing, keys still move.
    e.SetFocus();
    TestDriver::Type(L"zz");
    // The box is read-only, so the typed characters leave the text unchanged.
    EXPECT_EQ(Text(e), story);
    TestDriver::Pump();
    TestDriver::SaveScreen("controls_edit_story");
}

TEST_F(EditTest, StoryWithBothScrollBarsScrollsSidewaysWithinItsWidestLine) {
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL,
                         CRect(10, 10, 130, 100), &parent, 1024));
    e.SetWindowText(L"A long headline that does not fit the box at all\r\nshort");
    // With a horizontal bar the long line is not wrapped, so there are exactly the two lines of
    // the text.
    EXPECT_EQ(e.GetLineCount(), 2);  // no wrapping with a horizontal bar
    e.SendMessage(WM_HSCROLL, SB_PAGERIGHT);
    int pos = e.GetScrollPos(SB_HORZ);
    EXPECT_GT(pos, 0);
    // Twenty more page-rights run past the end, and the position stops at its largest value.
    for (int i = 0; i < 20; ++i) e.SendMessage(WM_HSCROLL, SB_PAGERIGHT);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    e.GetScrollInfo(SB_HORZ, &si);
    // The largest position is nMax - nPage + 1, the last one at which a whole page still fits. For
    // example, nMax 299 and nPage 120 give 180.
    EXPECT_EQ(e.GetScrollPos(SB_HORZ), si.nMax - static_cast<int>(si.nPage) + 1);
    // For SB_THUMBPOSITION the target position is the high word of wParam, which is 0 here.
    e.SendMessage(WM_HSCROLL, SB_THUMBPOSITION);
    EXPECT_EQ(e.GetScrollPos(SB_HORZ), 0);
    EXPECT_EQ(e.MessageBox(L"x"), IDOK);  // an unanswered box in a test gives its only button
}

TEST_F(EditTest, MultiLineEnterAndLineQueries) {
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL, CRect(10, 10, 200, 120),
                         &parent, 1));
    e.SetFocus();
    TestDriver::Type(L"ab");
    TestDriver::Key(VK_RETURN);
    TestDriver::Type(L"cde");
    EXPECT_EQ(Text(e), CString(L"ab\r\ncde"));
    EXPECT_EQ(e.GetLineCount(), 2);
    EXPECT_EQ(e.LineIndex(1), 4);
    EXPECT_EQ(e.LineLength(5), 3);
    EXPECT_EQ(e.LineFromChar(5), 1);
    wchar_t buf[16] = {};
    // GetLine returns the number of characters it copied, and the comparison uses exactly that
    // many.
    EXPECT_EQ(e.GetLine(1, buf, 16), 3);
    EXPECT_EQ(std::wstring(buf, 3), L"cde");
    TestDriver::Key(VK_UP);
    TestDriver::Key(VK_BACK);
    EXPECT_EQ(Text(e), CString(L"ab\r\ncde").Left(1) + CString(L"\r\ncde"));
    // End leaves the caret after "a", at the line end, so Delete removes the line break there.
    TestDriver::Key(VK_END);
    TestDriver::Key(VK_DELETE);  // joins the lines (both line-end characters)
    EXPECT_EQ(Text(e), CString(L"acde"));
}

TEST_F(EditTest, ASubclassedEditSeesEnterAndCallsTheDefaultForTheRest) {
    // SymbolEdit swallows character 13 (Enter) and counts it. Every other character goes to the
    // default CEdit handling.
    struct SymbolEdit : CEdit {
        int enters = 0;
        void OnChar(UINT ch, UINT rep, UINT flags) override {
            if (ch == 13) {
                ++enters;
                return;
            }
            CEdit::OnChar(ch, rep, flags);
        }
    } sym;
    // The child id 1 is passed in the HMENU slot, the way CreateWindowEx takes ids for child
    // windows.
    HWND h = ::CreateWindowEx(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 100, 20, parent.m_hWnd,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
    ASSERT_TRUE(sym.SubclassWindow(h));
    // After subclassing, FromHandle maps the raw handle to this object.
    EXPECT_EQ(CWnd::FromHandle(h), &sym);
    sym.SetFocus();
    TestDriver::Type(L"5");
    TestDriver::Key(VK_RETURN);
    EXPECT_EQ(sym.enters, 1);
    CString s;
    sym.GetWindowText(s);
    // The Enter was swallowed, so the text is just "5".
    EXPECT_EQ(s, CString(L"5"));
    sym.DestroyWindow();
}

}  // namespace

// A symbol in a box just wide enough for it (the chart's symbol box): the
// margins give way so every character shows, unscrolled, with a pixel left
// for the caret; a box with room keeps its margins as before.
TEST_F(EditTest, ATextThatFitsTheBoxButNotItsMarginsShowsWhole) {
    TestDriver::RecordDrawnTexts();
    CClientDC dc(&parent);
    CFont* old = dc.SelectObject(CFont::FromHandle(ui::DefaultFont()));
    // The width is the pixel width of the typed text in the default UI font.
    const int width = dc.GetTextExtent(CString(L"00941")).cx;
    dc.SelectObject(old);
    // Room is the client width minus the text width, and margin is the expected left offset of the
    // drawn text. Rooms 1 and 2 give no margin, room 3 gives one pixel and room 20 gives two. In
    // every case the text ends at least a pixel short of the right edge.
    struct Case { int room; int margin; } cases[] = {{1, 0}, {2, 0}, {3, 1}, {20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        CEdit e;
        // A one-pixel border on each side.
        ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 10 + width + c.room + 2, 30),
                             &parent, 1));
        e.SetFocus();
        TestDriver::Type(L"00941");  // the caret ends after the text
        e.Invalidate();
        TextLog::Clear();
        TestDriver::Pump();
        CRect client;
        e.GetClientRect(&client);
        // The client rectangle is moved into screen coordinates to match the logged draw
        // rectangles.
        e.ClientToScreen(&client);
        ASSERT_EQ(client.Width(), width + c.room);
        std::vector<DrawnText> drawn = TextLog::Find(L"00941");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].rect.left, client.left + c.margin);
        EXPECT_LE(drawn[0].rect.right, client.right - 1);
        e.DestroyWindow();
    }
}

// A symbol longer than its box (a forex pair in a chart's 40-pixel box) shows
// every character, narrowed, while the box is not being typed in.
TEST_F(EditTest, AOneLineTextWiderThanItsBoxShowsWholeWhileNobodyTypesInIt) {
    CEdit e;
    // A 40 px wide box holding seven "1" characters separated by spaces.
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 50, 30), &parent, 1));
    e.SetWindowText(L"1 1 1 1 1 1 1");
    e.Invalidate();
    TestDriver::Pump();
    CRect client;
    e.GetClientRect(&client);
    e.ClientToScreen(&client);
    std::vector<std::pair<int, int>> runs;
    // The scan checks each column of the client area. A column has ink when any of its pixels
    // differs from the window background colour ui::kWindow.
    for (int x = client.left; x < client.right; ++x) {
        bool ink = false;
        for (int y = client.top; y < client.bottom && !ink; ++y) ink = TestDriver::PixelAt(x, y) != ui::kWindow;
        if (!ink) continue;
        // A column next to the previous run extends that run, and a gap starts a new one.
        if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
        else runs.emplace_back(x, x);
    }
    // Seven runs means that each of the seven characters drew as its own separate mark.
    ASSERT_EQ(runs.size(), 7u);
    // The last mark ends inside the client area, so nothing is cut off at the right.
    EXPECT_LT(runs.back().second, client.right);
    e.DestroyWindow();
}
