// What the main window gives the alarm window and the errors windows of the project and of
// itself: the project's sound texts and event definitions, the event group names, and the
// settings file. Installed while the main window lives.
#pragma once

#include "korvo/events/AlarmServices.h"

class CMainFrame;

class CMainFrameAlarmServices : public AlarmServices
{
public:
    explicit CMainFrameAlarmServices(CMainFrame& frame) : m_frame(frame) {}

    void GetAlarmTexts(CStringArray& texts) const override;
    void GetEventGroupNames(CStringArray& names) const override;
    void SaveSettingsFile() override;
    BOOL HasEventDefinitions() const override;
    // The acknowledgement and its comment into the day archive file (no comment: none given).
    void RecordEventComment(const CErrorMessage& definition, LONGLONG raiseTime, WORD cycleSequence,
                            const char* comment) override;
    // The variable's information dialog over the window given.
    void ShowVariableInfo(CWnd* parent, CPMaker* variable) override;
    // The page's window opens or comes up with the item selected.
    void ShowFoundObject(int pageIndex, int objectIndex) override;
    // The script editor opens or comes up with the name at the position selected.
    void ShowScriptPlace(int position) override;

private:
    CMainFrame& m_frame;
};
