// CBmpSetup: the folders of the bitmap table's files. The list holds the paths of entries 1 to
// n - 1 (the system's form, shown in the host's); a folder typed or picked is applied to the
// selected entries, each keeping its file name. A folder that does not exist is refused and
// nothing changes. The caller takes m_paths back after OK.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CBmpSetup : public CDialog
{
public:
    explicit CBmpSetup(std::vector<CString> paths, CWnd* parent = nullptr);

    std::vector<CString> m_paths;

    // The folder part of a path: up to and including its last '\' or ':'.
    static CString FolderOf(const CString& path);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ShowCaretFolder();
    void Browse();
    void Apply();
};
