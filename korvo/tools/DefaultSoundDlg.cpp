/*
 * Edits a working copy of the sound names, showing one class's block at a time. EntryOfControl
 * maps a control id and the current class to an index in m_sounds; ShowValues uses it to fill the
 * edits and OnCommand to store into them. An edit's text is taken over when it loses focus, a
 * browse button goes through Browse, and a radio button changes the class; each of these then
 * refreshes the controls through ShowValues.
 */
#include "korvo/tools/DefaultSoundDlg.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/WinUser.h"

#include <algorithm>

CDefaultSoundDlg::CDefaultSoundDlg(const CStringArray& sounds, CWnd* parent)
    : CDialog(IDD_DEFAULT_SOUND, parent)
{
    m_sounds.SetSize(kSoundCount);
    for (int i = 0; i < kSoundCount && i < sounds.GetSize(); ++i)
        m_sounds[i] = sounds[i];
}

int CDefaultSoundDlg::EntryOfControl(UINT id) const
{
    const int eventClass = std::clamp(m_eventClass, 1, kClassCount);
    // Each class has a block of eleven entries: for class 2 first is 11, so the control
    // IDC_SOUND_FIRST + 4 gives entry 15.
    const int first = (eventClass - 1) * kSoundsPerClass;
    if (id >= IDC_SOUND_FIRST && id < IDC_SOUND_FIRST + kSoundsPerClass)
        return first + static_cast<int>(id - IDC_SOUND_FIRST);
    if (id >= IDC_SOUND_BROWSE_FIRST && id < IDC_SOUND_BROWSE_FIRST + kSoundsPerClass)
        return first + static_cast<int>(id - IDC_SOUND_BROWSE_FIRST);
    if (id == IDC_SOUND_GENERAL || id == IDC_SOUND_GENERAL_BROWSE)
        return kGeneralSound;
    // The extra sounds of the classes follow the general one at 33: class 1 gives 34 and class 3
    // gives 36, the last entry.
    if (id == IDC_SOUND_CLASS_EXTRA || id == IDC_SOUND_CLASS_EXTRA_BROWSE)
        return kGeneralSound + eventClass;
    return -1;
}

BOOL CDefaultSoundDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowValues();
    return TRUE;
}

void CDefaultSoundDlg::ShowValues()
{
    // The member is public, so a value outside 1 to 3 is pulled into range before the radio button
    // is worked out from it.
    m_eventClass = std::clamp(m_eventClass, 1, kClassCount);
    CheckRadioButton(IDC_SOUND_CLASS_FIRST, IDC_SOUND_CLASS_FIRST + kClassCount - 1,
                     IDC_SOUND_CLASS_FIRST + m_eventClass - 1);
    for (UINT id = IDC_SOUND_FIRST; id < IDC_SOUND_FIRST + kSoundsPerClass; ++id)
        SetDlgItemText(id, m_sounds[EntryOfControl(id)]);
    SetDlgItemText(IDC_SOUND_GENERAL, m_sounds[kGeneralSound]);
    SetDlgItemText(IDC_SOUND_CLASS_EXTRA, m_sounds[EntryOfControl(IDC_SOUND_CLASS_EXTRA)]);
}

void CDefaultSoundDlg::Browse(int entry)
{
    CString filter;
    CString title;
    filter.LoadString(IDS_SOUND_FILTER);
    title.LoadString(IDS_SOUND_OPEN_TITLE);
    CFileDialog dialog(TRUE, "wav", m_sounds[entry], OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, this);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() == IDOK)
        m_sounds[entry] = dialog.GetPathName();
}

BOOL CDefaultSoundDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    const int entry = EntryOfControl(id);
    const bool edit = id == IDC_SOUND_GENERAL || id == IDC_SOUND_CLASS_EXTRA ||
                      (id >= IDC_SOUND_FIRST && id < IDC_SOUND_FIRST + kSoundsPerClass);
    if (id >= IDC_SOUND_CLASS_FIRST && id < IDC_SOUND_CLASS_FIRST + kClassCount && code == BN_CLICKED)
        m_eventClass = static_cast<int>(id - IDC_SOUND_CLASS_FIRST) + 1;
    else if (edit && code == EN_KILLFOCUS)
        GetDlgItemText(id, m_sounds[entry]);
    else if (!edit && entry >= 0 && code == BN_CLICKED)
        Browse(entry);
    else
        return CDialog::OnCommand(wParam, lParam);
    ShowValues();
    return TRUE;
}
