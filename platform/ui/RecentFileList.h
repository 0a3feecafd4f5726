// CRecentFileList: the most recently used files (newest first), kept in the program's
// profile (section and entry format given, "Recent File List" and "File%d") and shown in a
// menu in place of the first entry's command (ID_FILE_MRU_FILE1), one item per file.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/CmdUI.h"

#include <vector>

class CRecentFileList
{
public:
    // The menu numbers its items from start + 1; names longer than maxDisplayLength are
    // shortened there.
    CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size, int maxDisplayLength = 30);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return static_cast<int>(m_names.size()); }
    const CString& operator[](int index) const { return m_names[static_cast<std::size_t>(index)]; }
    // The file goes to the top; one already listed moves there (names compare with case, as
    // the file system's do).
    virtual void Add(LPCSTR path);
    virtual void Remove(int index);
    virtual void ReadList();
    virtual void WriteList();
    // "&1 name" for the menu: the name without the current folder's path, shortened, in the host's
    // form.
    virtual BOOL GetDisplayName(CString& name, int index, LPCSTR currentFolder, int currentFolderLength,
                                BOOL atLeastName = TRUE) const;
    // Puts the files into the menu the update is for (in place of the first entry's item), or
    // leaves the first entry's item disabled when the list is empty.
    virtual void UpdateMenu(CCmdUI* cmdUI);

    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;
    int m_nSize;
    int m_nMaxDisplayLength;
    // The menu text shown when the list is empty (the first entry's original text).
    CString m_strOriginal;

protected:
    std::vector<CString> m_names;
};
