// Dialog templates of the list pages: the monitor's column dialog and the
// portfolio's entry dialog, with their control ids.
#pragma once

constexpr unsigned IDD_PORTFOLIO_SETTING = 147;
constexpr unsigned IDD_SELECT_UNIFY = 149;

// Monitor column dialog
constexpr int IDC_UNIFY_AVAILABLE_LABEL = 1027;
constexpr int IDC_UNIFY_SELECTED_LABEL = 1030;
constexpr int IDC_UNIFY_DELETE_ALL = 1031;
constexpr int IDC_UNIFY_AVAILABLE = 1038;
constexpr int IDC_UNIFY_SELECTED = 1039;
constexpr int IDC_UNIFY_ADD = 1040;
constexpr int IDC_UNIFY_DELETE = 1041;

// Portfolio entry dialog
constexpr int IDC_PORTFOLIO_SIDE = 1016;
constexpr int IDC_PORTFOLIO_SYMBOL_LABEL = 1032;
constexpr int IDC_PORTFOLIO_OPEN_LABEL = 1033;
constexpr int IDC_PORTFOLIO_VOLUME_LABEL = 1034;
constexpr int IDC_PORTFOLIO_SYMBOL = 1035;
constexpr int IDC_PORTFOLIO_OPEN = 1036;
constexpr int IDC_PORTFOLIO_VOLUME = 1037;

// Registers the templates above (again: replaced).
void RegisterListPageDialogs();
