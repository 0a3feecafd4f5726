// CPMakerCalendarTestDlg: runs the program's schedules over a span of time without writing
// anything and lists, for every step, which variables would get which values: into its
// result box or into a text file. Span, step and append flag are kept between openings.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CPMCalendarItemSetArray;

class CPMakerCalendarTestDlg : public CDialog
{
public:
    explicit CPMakerCalendarTestDlg(CWnd* parent = nullptr);

    static constexpr int kToBox = 0;
    static constexpr int kToFile = 2;

    // Algorithm of the run: FALSE when a text could not be read, the span is empty, the file
    // dialog was cancelled or the file could not be opened.
    BOOL RunTest(int output);
    BOOL IsRunning() const { return m_bRunning; }

    // The step's text: days, hours, minutes and seconds from the first that is not 0.
    static CString FormatStep(DWORD step);

    CString m_strSpan; // "from" and "to", joined by a line feed; empty until first shown
    DWORD m_nStep = 3600;
    BOOL m_bAppend = TRUE;
    // The save dialog starts here (the project's folder, given by the owner).
    CString m_strFolder;
    // The schedules the run describes (the program's by default).
    CPMCalendarItemSetArray* m_pSchedules = nullptr;
    // The window that turns the run cycle (the program's main window by default).
    CWnd* m_pMainWindow = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnToFile();
    void OnFromKillFocus();
    void OnToKillFocus();
    void OnStepKillFocus();
    void OnEnterIdle(UINT why, CWnd* who);
    DECLARE_MESSAGE_MAP()

private:
    CString SpanPart(int index) const;
    void SetSpanPart(int index, const CString& text);
    BOOL ReadTime(int controlId, int index, LONGLONG& time);
    BOOL ReadStep();

    BOOL m_bRunning = FALSE;
};
