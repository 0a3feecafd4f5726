// The project document's links to the main window, the companion files, the configuration
// database's dialogs and the font and bitmap tables, with their defaults.
#include "korvo/project/ProjectDocumentLinks.h"

#include "korvo/repository/ConfDBNewProject.h"
#include "korvo/repository/ConfDBNewVersion.h"
#include "korvo/repository/ConfDatabDialog.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

namespace
{
// Supplies what the document's seams hold until something else is installed. The frame link,
// companion files and database dialogs each get a static object defined ahead of the slot that
// points to it. The default frame link also fills the event group names with plain numbers, at
// construction and again on request.
class DefaultFrameLink : public ProjectFrameLink
{
public:
    DefaultFrameLink() { ResetEventGroupNames(); }
    void ResetEventGroupNames()
    {
        // Emptied first, so that a repeated reset replaces the names, "1" up to the group count,
        // instead of appending to them.
        m_eventGroupNames.RemoveAll();
        for (int i = 1; i <= kEventGroupCount; ++i)
        {
            CString name;
            name.Format("%d", i);
            m_eventGroupNames.Add(name);
        }
    }
};

DefaultFrameLink g_defaultFrameLink;
ProjectCompanionFiles g_noCompanionFiles;
ProjectDatabaseDialogs g_programsDatabaseDialogs;
} // namespace

template <> CSeam<ProjectFrameLink>::Slot CSeam<ProjectFrameLink>::s_slot{&g_defaultFrameLink};
template <> CSeam<ProjectCompanionFiles>::Slot CSeam<ProjectCompanionFiles>::s_slot{&g_noCompanionFiles};
template <>
CSeam<ProjectDatabaseDialogs>::Slot CSeam<ProjectDatabaseDialogs>::s_slot{&g_programsDatabaseDialogs};
// No default tables: the slot starts empty, which is why the font code tests the pointer it gets.
template <> CSeam<CFontBitmapTables>::Slot CSeam<CFontBitmapTables>::s_slot{};

int ProjectFrameLink::ShowMessage(const char* text, UINT type)
{
    return AfxMessageBox(text, type);
}

int ProjectDatabaseDialogs::ChooseVersion(CConfDatabase& gateway)
{
    // The dialog keeps to this call: it runs modally, and its closing code is the result.
    CConfDatabDialog dialog(&gateway, AfxGetMainWnd());
    return static_cast<int>(dialog.DoModal());
}

int ProjectDatabaseDialogs::AskNewVersion(CConfDatabase& gateway)
{
    CConfDBNewVersion dialog(&gateway, AfxGetMainWnd());
    return static_cast<int>(dialog.DoModal());
}

int ProjectDatabaseDialogs::AskNewProject(CConfDatabase& gateway)
{
    CConfDBNewProject dialog(&gateway, AfxGetMainWnd());
    return static_cast<int>(dialog.DoModal());
}

void ResetDefaultEventGroupNames()
{
    // Acts on the built-in object directly, whichever link the slot holds at the time.
    g_defaultFrameLink.ResetEventGroupNames();
}
