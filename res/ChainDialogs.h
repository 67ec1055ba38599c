// The column dialogs of the futures and option pages: two list boxes (the
// columns that may be added, the columns chosen) with Add, Delete and
// Delete All between them.
#pragma once

constexpr unsigned IDD_SELECT_FUT_FIELD = 146;
constexpr unsigned IDD_SELECT_OPTION_FIELD = 148;

constexpr int IDC_FIELD_AVAILABLE_LABEL = 1027;
constexpr int IDC_FIELD_AVAILABLE = 1028;
constexpr int IDC_FIELD_CHOSEN = 1029;
constexpr int IDC_FIELD_CHOSEN_LABEL = 1030;
constexpr int IDC_FIELD_DELETE_ALL = 1031;
constexpr int IDC_FIELD_ADD = 1032;
constexpr int IDC_FIELD_DELETE = 1033;

// Registers the two templates (again: replaced).
void RegisterChainDialogs();
