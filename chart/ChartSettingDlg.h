// "Chart Setting": the history length every chart asks for and the periods
// of the technical studies. Edits go into a working copy of the study block
// when the study is switched and into the settings record on OK; a value
// outside its range keeps the one before, without a message.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Static.h"
#include "studies/StudySettings.h"

class CChartSettingDlg : public CDialog {
public:
    static constexpr int kStudyCount = 26;
    explicit CChartSettingDlg(CWnd* parent = nullptr);
    ~CChartSettingDlg() override;

    // The study list's names, in order.
    static const wchar_t* StudyName(int row);
    // The history length chosen (N), from the combo or the setting.
    int GetHistoryLength() const;
    // Shows a study's labels and values.
    void ShowStudy(int row);
    // Stores the edits of the study shown into the working copy.
    void StoreEdits();
    const CStudySettings& GetWorkingCopy() const { return m_work; }
    CEdit* GetEdit(int k) { return &m_edits[k]; }
    CStatic* GetLabel(int k) { return &m_labels[k]; }
    int GetSelectedStudy() const { return m_nStudy; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void OnStudyChange();
    void OnDefault();

    CStudySettings m_work;
    int m_nStudy = 0;
    int m_nShownN = 300;
    CStatic m_labels[3];
    CEdit m_edits[3];
};
