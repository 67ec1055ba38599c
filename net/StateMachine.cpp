/*
 * Keeps a table of states indexed by number and drives a current state through ChangeState and
 * Tick. Tick counts the current state's countdown down by the step and, on expiry, follows the
 * state's time-out target; it then asks OnRun for a next state. ChangeState runs OnLeave, then
 * OnEnter, and a differing OnEnter result chains into further changes up to kMaxChain deep. Any
 * negative state stops the machine.
 */
#include "net/StateMachine.h"

#include <stdexcept>

void CStateMachine::AddState(int number, const CString& name, int timeout, int timeoutState) {
    if (number < 0) throw std::invalid_argument("state number");
    // The table grows to fit the number and leaves null holes for numbers never added; adding a
    // number again replaces its entry.
    if (static_cast<std::size_t>(number) >= m_states.size()) m_states.resize(static_cast<std::size_t>(number) + 1);
    m_states[static_cast<std::size_t>(number)] = std::make_unique<CStateEntry>(number, name, timeout, timeoutState);
}

const CStateEntry& CStateMachine::Entry(int state) const {
    if (state < 0 || static_cast<std::size_t>(state) >= m_states.size() || !m_states[static_cast<std::size_t>(state)])
        throw std::invalid_argument("state outside the table");
    return *m_states[static_cast<std::size_t>(state)];
}

CString CStateMachine::GetStateName(int state) const {
    if (state < 0 || static_cast<std::size_t>(state) >= m_states.size() || !m_states[static_cast<std::size_t>(state)])
        return CString();
    return m_states[static_cast<std::size_t>(state)]->m_strName;
}

int CStateMachine::OnEnter(int newState, int oldState) {
    const CStateEntry& e = Entry(newState);
    m_nCurrent = newState;
    m_nCountdown = e.m_nTimeout;
    return m_nCurrent;
}

int CStateMachine::OnLeave(int oldState, int newState) {
    m_nCurrent = newState;
    return newState;
}

int CStateMachine::OnRun(int state) { return m_nCurrent; }

int CStateMachine::OnTimeout(int state) {
    // An unknown state yields -1, which ChangeState takes as a stop.
    if (state < 0 || static_cast<std::size_t>(state) >= m_states.size() || !m_states[static_cast<std::size_t>(state)])
        return -1;
    return Entry(state).m_nTimeoutState;
}

int CStateMachine::ChangeState(int newState) {
    int old = m_nCurrent;
    newState = OnLeave(old, newState);
    m_nCurrent = newState;
    // A negative state stops the machine; it has no entry to enter.
    if (newState < 0) {
        m_nCountdown = -1;
        return m_nCurrent;
    }
    int result = OnEnter(newState, old);
    if (result != m_nCurrent) {
        // Entry actions may chain into further states; a cycle is cut off.
        if (m_nChain >= kMaxChain) return m_nCurrent;
        ++m_nChain;
        // The depth counter is restored even when a nested OnEnter throws, so later changes can
        // chain again.
        try {
            ChangeState(result);
        } catch (...) {
            --m_nChain;
            throw;
        }
        --m_nChain;
    }
    return m_nCurrent;
}

int CStateMachine::Tick() {
    if (m_nCurrent < 0) return m_nCurrent;
    if (m_nCountdown > 0) {
        m_nCountdown -= m_nStep;
        // Example: a time-out of 10 with step 4 goes 10, 6, 2, -2, so the time-out fires on the
        // third tick.
        if (m_nCountdown < 1) {
            m_nCountdown = -1;
            ChangeState(OnTimeout(m_nCurrent));
        }
    }
    if (m_nCurrent < 0) return m_nCurrent;
    int next = OnRun(m_nCurrent);
    if (next != m_nCurrent) ChangeState(next);
    return m_nCurrent;
}
