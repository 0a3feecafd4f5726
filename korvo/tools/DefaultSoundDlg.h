// CDefaultSoundDlg: the project's default event sounds as a copy the caller takes back after
// OK: for each of the three event classes eleven sounds, then a general reminder sound and one
// further reminder sound per class (37 file names). The dialog shows one class at a time.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class CDefaultSoundDlg : public CDialog
{
public:
    static constexpr int kSoundCount = 37;
    static constexpr int kSoundsPerClass = 11;
    static constexpr int kGeneralSound = 33;
    static constexpr int kClassCount = 3;

    // The list given is copied; a shorter one is filled up with empty names.
    explicit CDefaultSoundDlg(const CStringArray& sounds, CWnd* parent = nullptr);

    // The entry an edit or a browse button of the dialog stands for with the class shown;
    // -1 for other controls.
    int EntryOfControl(UINT id) const;

    CStringArray m_sounds;
    int m_eventClass = kClassCount;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ShowValues();
    void Browse(int entry);
};
