// Showing long texts that arrive through the session (news stories,
// company information) in the story dialog.
//
// A reply is dispatched inside the main loop's tick; a modal dialog opened
// there would hold the tick (and with it the session, the stores and the
// connection watch) for as long as the user reads. So the text is kept and
// the dialog opens from the message queue once the tick has returned: the
// session goes on while it is open. One dialog at a time: a text that
// arrives while one is open is shown after it closes (only the newest
// waits). When the session ends, the open dialog closes and a waiting text
// is dropped.
#pragma once

#include "platform/CString.h"
#include "platform/ui/ListCtrl.h"

#include <functional>

namespace NewsStory {

// Queues a text ready to show (ForDisplay and WithCrLf done) and asks the
// message queue to show it; a caption replaces the dialog's own.
void Show(const CString& text, const CString& caption = CString());
// The session has ended: closes the open dialog, drops the waiting text.
void CloseAll();
// Whether a story dialog is open / a text is waiting.
bool IsOpen();
bool IsWaiting();

}  // namespace NewsStory

// A list of headlines: a double tap on a row asks its owner to open the
// story of that row.
class CStoryListCtrl : public CListCtrl {
public:
    explicit CStoryListCtrl(std::function<void(int row)> openStory) : m_openStory(std::move(openStory)) {}
    void OnLButtonDblClk(UINT flags, CPoint pt) override;

private:
    std::function<void(int row)> m_openStory;
};
