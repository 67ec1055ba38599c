// The shell's dialog templates (About, Setting, Disclaimer, Ticker Setting
// and the story viewer) with their control ids. The layouts the shell does
// not inherit fit a 240 x 320 and a 320 x 240 screen alike.
#pragma once

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_ABOUTBOX_WIDE = 200;
constexpr unsigned IDD_SETTING = 102;
constexpr unsigned IDD_DISCLAIMER = 150;
constexpr unsigned IDD_TICKER_SETTING = 151;
constexpr unsigned IDD_STORY_VIEWER = 190;

// About
constexpr int IDC_ABOUT_ICON = 201;
constexpr int IDC_ABOUT_PRODUCT = 1022;
constexpr int IDC_ABOUT_YEAR = 1023;
constexpr int IDC_ABOUT_DATE_LABEL = 1018;
constexpr int IDC_ABOUT_DATE = 1019;
constexpr int IDC_ABOUT_ID_LABEL = 1020;
constexpr int IDC_ABOUT_ACCOUNT = 1021;

// Setting
constexpr int IDC_SET_PASSWORD_LABEL = 1000;
constexpr int IDC_SET_PASSWORD = 1001;
constexpr int IDC_SET_SERVER1_LABEL = 1002;
constexpr int IDC_SET_SERVER1 = 1003;
constexpr int IDC_SET_SERVER2_LABEL = 1004;
constexpr int IDC_SET_SERVER2 = 1005;
constexpr int IDC_SET_SERVER3_LABEL = 1006;
constexpr int IDC_SET_SERVER3 = 1007;
constexpr int IDC_SET_PROXY_LABEL = 1008;
constexpr int IDC_SET_PROXY = 1009;
constexpr int IDC_SET_USE_PROXY = 1010;
constexpr int IDC_SET_NEWS_ALERT = 1011;
constexpr int IDC_SET_BROKEN_ALERT = 1012;
constexpr int IDC_SET_BUFFER_LABEL = 1013;
constexpr int IDC_SET_BUFFER = 1014;
constexpr int IDC_SET_GRID_LABEL = 1015;
constexpr int IDC_SET_GRID = 1016;

// Disclaimer and story viewer: the text
constexpr int IDC_DISCLAIMER_TEXT = 1042;
constexpr int IDC_STORY_TEXT = 1042;

// Ticker Setting: six rows of a symbol edit, a Symbol box and a News box
constexpr int IDC_TICKER_EDIT_FIRST = 1043;
constexpr int IDC_TICKER_SYMBOL_FIRST = 1049;
constexpr int IDC_TICKER_NEWS_FIRST = 1055;
constexpr int IDC_TICKER_SYMBOL_HEADER = 1061;
constexpr int IDC_TICKER_NEWS_HEADER = 1062;
constexpr int IDC_TICKER_ROW_LABEL_FIRST = 1063;  // "1" to "6"

// Registers the templates above (again: replaced).
void RegisterShellDialogs();
