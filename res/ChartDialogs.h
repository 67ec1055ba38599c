// The chart study parameter dialog's template and control ids.
#pragma once

constexpr unsigned IDD_CHART_SETTING = 152;
constexpr int IDC_CHART_DEFAULT = 1062;
constexpr int IDC_CHART_STUDY = 1063;
constexpr int IDC_CHART_NUMREC_LABEL = 1064;
constexpr int IDC_CHART_NUMREC = 1066;
constexpr int IDC_CHART_EDIT_FIRST = 1001;   // 1001..1003, made at run time
constexpr int IDC_CHART_LABEL_FIRST = 1011;  // 1011..1013, made at run time

// Where the run-time label and edit of study row k (0..2) go, in dialog
// units (x, y, width, height).
struct ChartDialogRow {
    int label[4];
    int edit[4];
};
ChartDialogRow GetChartDialogRow(int k);

// Registers the template (once; later calls do nothing).
void RegisterChartDialogs();
