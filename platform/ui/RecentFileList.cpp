// CRecentFileList: the list, its profile entries and its menu items.
#include "platform/ui/RecentFileList.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// A path shortened to at most `length` bytes (whole characters) as "first\...\last parts";
// the name alone when even that is too long (or nothing unless atLeastName).
CString Abbreviate(const CString& path, int length, bool atLeastName)
{
    // The lengths here are byte counts, and a path of exactly `length` bytes is still returned as
    // it is.
    if (path.GetLength() <= length)
        return path;
    // Cuts fall only at backslashes, so a character of several bytes is never split. A path
    // without a backslash is all name.
    const int slash = path.ReverseFind('\\');
    const CString name = slash < 0 ? path : path.Mid(slash + 1);
    // A name over the limit is returned whole for atLeastName, so the result can then be longer
    // than `length`.
    if (name.GetLength() > length)
        return atLeastName ? name : CString();
    // Keep the start up to the first folder, then as many last folders as fit.
    const int rootEnd = path.Find('\\', path.GetLength() > 0 && path[0] == '\\' ? 1 : 0);
    // The search for the root skips a leading backslash: "C:\Work\a.txt" has the root "C:\",
    // "\docs\old\a.txt" has "\docs\".
    const CString root = rootEnd < 0 ? CString() : path.Left(rootEnd + 1);
    CString tail = name;
    int cut = slash;
    // Each pass takes one more folder from the right; the 4 is the length of "...\". With a limit
    // of 25, "C:\Work\Reports\2024\plan.txt" first tries "2024\plan.txt" (3 + 4 + 13 = 20, kept),
    // then "Reports\2024\plan.txt" (3 + 4 + 21 = 28, too long), and gives "C:\...\2024\plan.txt".
    for (;;)
    {
        const int previous = cut > 0 ? path.Left(cut).ReverseFind('\\') : -1;
        if (previous < rootEnd || previous < 0)
            break;
        const CString longer = path.Mid(previous + 1);
        if (root.GetLength() + 4 + longer.GetLength() > length)
            break;
        tail = longer;
        cut = previous;
    }
    const CString shortened = root + "...\\" + tail;
    // The loop never measures the root with the bare name, so that sum is checked here.
    return shortened.GetLength() <= length ? shortened : name;
}
} // namespace

// entryFormat is later used as a printf format with a single int, so it must hold one matching
// conversion such as "%d". A size of 0 makes a list that stays empty.
CRecentFileList::CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size,
                                 int maxDisplayLength)
    : m_nStart(start), m_strSectionName(section ? section : ""),
      m_strEntryFormat(entryFormat ? entryFormat : ""), m_nSize(std::clamp(size, 0, 16)),
      m_nMaxDisplayLength(maxDisplayLength)
{}

void CRecentFileList::Add(LPCSTR path)
{
    if (!path || !*path || m_nSize <= 0)
        return;
    // The copy is made before the erase, since `path` may point at the text of an entry in this
    // very list.
    const CString name(path);
    std::erase(m_names, name);
    m_names.insert(m_names.begin(), name);
    if (static_cast<int>(m_names.size()) > m_nSize)
        m_names.resize(static_cast<std::size_t>(m_nSize));
}

// An index out of range is ignored. The profile keeps its old entries until WriteList runs.
void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < GetSize())
        m_names.erase(m_names.begin() + index);
}

void CRecentFileList::ReadList()
{
    m_names.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // Empty entries leave no gap: with only the first and third filled, they become indexes 0 and
    // 1. Of equal names the first, newest one stays.
    for (int i = 0; i < m_nSize; ++i)
    {
        char entry[64];
        std::snprintf(entry, sizeof entry, m_strEntryFormat.GetString(), i + 1);
        const CString name = app->GetProfileString(m_strSectionName, entry, "");
        if (!name.IsEmpty() && std::find(m_names.begin(), m_names.end(), name) == m_names.end())
            m_names.push_back(name);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // All m_nSize entries are visited, not just the used ones: with a size of 4 and two files,
    // entries 3 and 4 get a null value.
    for (int i = 0; i < m_nSize; ++i)
    {
        char entry[64];
        std::snprintf(entry, sizeof entry, m_strEntryFormat.GetString(), i + 1);
        // Entries past the end of the list go, so that none comes back.
        app->WriteProfileString(m_strSectionName, entry,
                                i < GetSize() ? m_names[static_cast<std::size_t>(i)].GetString() : nullptr);
    }
}

// currentFolder must end in a backslash and currentFolderLength must count it. With "C:\Work\"
// (8), "C:\Work\a.txt" becomes "a.txt", while "C:\Work\Old\a.txt" has a further backslash and
// keeps its folders. A length of 0 turns this off. UpdateMenu adds the item's number.
BOOL CRecentFileList::GetDisplayName(CString& name, int index, LPCSTR currentFolder, int currentFolderLength,
                                     BOOL atLeastName) const
{
    if (index < 0 || index >= GetSize())
        return FALSE;
    const CString& path = m_names[static_cast<std::size_t>(index)];
    CString shown = path;
    // A file in the current folder is named without the folder.
    if (currentFolder && currentFolderLength > 0 && path.GetLength() > currentFolderLength &&
        std::strncmp(path.GetString(), currentFolder, static_cast<std::size_t>(currentFolderLength)) == 0 &&
        path.Find('\\', currentFolderLength) < 0)
        shown = path.Mid(currentFolderLength);
    // The user reads the path in the host's form.
    name = DisplayPath(Abbreviate(shown, m_nMaxDisplayLength, atLeastName != FALSE).GetString());
    return name.IsEmpty() ? FALSE : TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* cmdUI)
{
    CMenu* menu = cmdUI->m_pMenu;
    // The text is fetched once, before the first entry's item is deleted below; afterwards that id
    // carries a file name.
    if (m_strOriginal.IsEmpty() && menu)
        menu->GetMenuString(cmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
    if (m_names.empty())
    {
        if (!m_strOriginal.IsEmpty())
            cmdUI->SetText(m_strOriginal);
        cmdUI->Enable(FALSE);
        return;
    }
    if (!menu)
        return;
    // The items of the last update go first, found by id, so the m_nSize ids from the first
    // entry's on must belong to this list alone.
    for (int i = 0; i < m_nSize; ++i)
        menu->DeleteMenu(cmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
    char folder[4096];
    // The two bytes held back leave room for the backslash and the terminator added below.
    DWORD folderLength = ::GetCurrentDirectory(sizeof folder - 2, folder);
    if (folderLength > 0 && folderLength < sizeof folder - 2 && folder[folderLength - 1] != '\\')
    {
        folder[folderLength++] = '\\';
        folder[folderLength] = '\0';
    }
    else if (folderLength >= sizeof folder - 2)
    {
        // A result this large can be the size needed rather than a length written, so the folder
        // is not used and paths keep their folders.
        folderLength = 0;
    }
    for (int i = 0; i < GetSize(); ++i)
    {
        CString name;
        if (!GetDisplayName(name, i, folder, static_cast<int>(folderLength)))
            break;
        // "&" in a name is shown, not taken as the mnemonic.
        CString shown;
        for (int c = 0; c < name.GetLength(); ++c)
        {
            if (name[c] == '&')
                shown += '&';
            shown += name[c];
        }
        char prefix[16];
        // Only the last digit is shown: with m_nStart 0 the tenth file gets "&0" and the eleventh
        // "&1" again.
        std::snprintf(prefix, sizeof prefix, "&%d ",
                      static_cast<int>((static_cast<UINT>(i) + 1 + m_nStart) % 10));
        // Position and id advance together, so file i gets the first entry's id plus i. Three
        // files put in at position 5 leave m_nIndex at 8, which the decrement after the loop turns
        // into 7, the last item put in.
        menu->InsertMenu(cmdUI->m_nIndex++, MF_STRING | MF_BYPOSITION, cmdUI->m_nID++,
                         CString(prefix) + shown);
    }
    // The update goes on after the items put in.
    cmdUI->m_nIndex--;
    cmdUI->m_nIndexMax = menu->GetMenuItemCount();
    // Set by hand, as this path makes no call to Enable.
    cmdUI->m_bEnableChanged = TRUE;
}
