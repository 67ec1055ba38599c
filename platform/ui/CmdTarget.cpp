/*
 * CCmdTarget keeps its handlers in the order they were added. OnCmdMsg scans them from first to
 * last, so an earlier entry shadows a later overlapping range. CCmdUI::DoUpdate routes an update
 * query through a target and reports whether a handler answered.
 */
#include "platform/ui/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*) {
    for (const Entry& e : m_commands) {
        // Ranges are inclusive at both ends, and an entry for the other code is skipped.
        if (nID < e.first || nID > e.last || e.code != nCode) continue;
        if (nCode == CN_COMMAND && e.command) {
            e.command(nID);
            return TRUE;
        }
        if (nCode == CN_UPDATE_COMMAND_UI && e.update && pExtra) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            e.update(ui);
            // The query counts as answered even if the handler changed nothing.
            ui->m_bHandled = TRUE;
            return TRUE;
        }
    }
    return FALSE;
}

void CCmdTarget::AddCommand(UINT id, std::function<void()> fn) {
    // A single id is stored as the range id..id, with a wrapper that drops the id argument.
    m_commands.push_back({id, id, CN_COMMAND, [fn](UINT) { fn(); }, nullptr});
}
void CCmdTarget::AddCommandRange(UINT first, UINT last, std::function<void(UINT)> fn) {
    m_commands.push_back({first, last, CN_COMMAND, std::move(fn), nullptr});
}
void CCmdTarget::AddUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> fn) {
    m_commands.push_back({id, id, CN_UPDATE_COMMAND_UI, nullptr, std::move(fn)});
}
void CCmdTarget::AddUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> fn) {
    m_commands.push_back({first, last, CN_UPDATE_COMMAND_UI, nullptr, std::move(fn)});
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target) {
    // The flag is cleared first, so the result reflects only this target's handlers.
    m_bHandled = FALSE;
    if (!target) return FALSE;
    target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    return m_bHandled;
}
