// A small machine of numbered, named states, each with an optional
// time-out (in ticks) that leads to another state. Time moves only when the
// owner calls Tick. A negative state stops the machine.
#pragma once

#include "platform/CString.h"

#include <memory>
#include <vector>

class CStateEntry {
public:
    CStateEntry(int state, const CString& name, int timeout, int timeoutState)
        : m_nState(state), m_strName(name), m_nTimeout(timeout), m_nTimeoutState(timeoutState) {}
    int m_nState;
    CString m_strName;
    int m_nTimeout;       // ticks, -1 none
    int m_nTimeoutState;
};

class CStateMachine {
public:
    static constexpr int kMaxChain = 32;

    explicit CStateMachine(int step) : m_nStep(step) {}
    virtual ~CStateMachine() = default;
    CStateMachine(const CStateMachine&) = delete;
    CStateMachine& operator=(const CStateMachine&) = delete;

    void AddState(int number, const CString& name, int timeout, int timeoutState);
    int ChangeState(int newState);
    int Tick();

    int GetState() const { return m_nCurrent; }
    int GetCountdown() const { return m_nCountdown; }
    CString GetStateName(int state) const;

protected:
    // Defaults: make the state current and load its countdown (throws
    // std::invalid_argument for a state outside the table).
    virtual int OnEnter(int newState, int oldState);
    virtual int OnLeave(int oldState, int newState);
    virtual int OnRun(int state);
    virtual int OnTimeout(int state);

    const CStateEntry& Entry(int state) const;

    std::vector<std::unique_ptr<CStateEntry>> m_states;
    int m_nCurrent = 0;
    int m_nCountdown = -1;
    int m_nStep;

private:
    int m_nChain = 0;
};
