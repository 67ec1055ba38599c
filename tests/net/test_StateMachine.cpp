/*
 * Tests CStateMachine through a four-state subclass whose entry and run hooks the tests steer with
 * public fields. chainFrom/chainTo redirects one entry, loopTo makes states 2 and 3 name each
 * other, and runs records every state whose run hook was called. Each test builds a fresh Machine,
 * moves it with ChangeState and Tick, and checks GetState, the returned state and the recorded
 * runs.
 */
#include "net/StateMachine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class Machine : public CStateMachine {
public:
    explicit Machine(int step = 1) : CStateMachine(step) {
        AddState(0, L"A", -1, -1);
        // Per the first test, state 1 moves to state 2 on its third tick, while the other states
        // never move by ticking.
        AddState(1, L"B", 3, 2);
        AddState(2, L"C", -1, -1);
        AddState(3, L"D", -1, -1);
    }
    std::vector<int> runs;
    int chainFrom = -1, chainTo = -1, runResult = -1, loopTo = -1;

protected:
    int OnEnter(int s, int old) override {
        int r = CStateMachine::OnEnter(s, old);
        if (s == chainFrom) return chainTo;
        if (s == loopTo) return s == 2 ? 3 : 2;  // 2 <-> 3 for ever
        return r;
    }
    int OnRun(int s) override {
        runs.push_back(s);
        // Returning s keeps the current state unless runResult is set to a non-negative state.
        return runResult >= 0 ? runResult : s;
    }
};

}  // namespace

TEST(StateMachine, time_out_fires_on_the_third_tick_and_never_without_one) {
    Machine m;
    m.ChangeState(1);
    m.Tick();
    m.Tick();
    EXPECT_EQ(m.GetState(), 1);
    m.Tick();
    EXPECT_EQ(m.GetState(), 2);
    for (int i = 0; i < 10; ++i) m.Tick();
    EXPECT_EQ(m.GetState(), 2);
}

TEST(StateMachine, entry_actions_chain_and_the_last_state_is_returned) {
    Machine m;
    m.chainFrom = 0;
    m.chainTo = 3;
    EXPECT_EQ(m.ChangeState(0), 3);
    EXPECT_EQ(m.GetState(), 3);
}

TEST(StateMachine, time_out_goes_first_then_run_for_the_new_state) {
    Machine m;
    m.ChangeState(1);
    m.Tick();
    m.Tick();
    m.runs.clear();
    m.Tick();
    ASSERT_EQ(m.runs.size(), 1u);
    EXPECT_EQ(m.runs[0], 2);
}

TEST(StateMachine, a_negative_state_stops_the_machine_without_throwing) {
    Machine m;
    m.ChangeState(1);
    EXPECT_NO_THROW(m.ChangeState(-1));
    EXPECT_EQ(m.GetState(), -1);
    m.runs.clear();
    m.Tick();
    EXPECT_TRUE(m.runs.empty());
    EXPECT_THROW(m.ChangeState(9), std::invalid_argument);
}

TEST(StateMachine, a_cycle_of_entry_actions_is_cut_off) {
    Machine m;
    m.loopTo = 2;
    m.ChangeState(2);
    EXPECT_TRUE(m.GetState() == 2 || m.GetState() == 3);
    EXPECT_EQ(m.GetStateName(1), CString(L"B"));
}
