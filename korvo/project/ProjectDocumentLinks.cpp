// The project document's links to the main window, the companion files and the font and
// bitmap tables, with their do-nothing defaults.
#include "korvo/project/ProjectDocumentLinks.h"

#include "platform/ui/MessageBox.h"

namespace
{
ProjectDocumentLinks g_links;

class DefaultFrameLink : public ProjectFrameLink
{
public:
    DefaultFrameLink() { Reset(); }
    void Reset()
    {
        m_eventGroupNames.RemoveAll();
        for (int i = 1; i <= kEventGroupCount; ++i)
        {
            CString name;
            name.Format("%d", i);
            m_eventGroupNames.Add(name);
        }
    }
};

DefaultFrameLink& DefaultFrame()
{
    static DefaultFrameLink link;
    return link;
}
} // namespace

int ProjectFrameLink::ShowMessage(const char* text, UINT type)
{
    return AfxMessageBox(text, type);
}

ProjectDocumentLinks& GetProjectDocumentLinks()
{
    return g_links;
}

void ResetProjectDocumentLinks()
{
    g_links = ProjectDocumentLinks();
    DefaultFrame().Reset();
}

ProjectFrameLink& GetProjectFrameLink()
{
    return g_links.frame ? *g_links.frame : DefaultFrame();
}

ProjectCompanionFiles& GetProjectCompanionFiles()
{
    static ProjectCompanionFiles none;
    return g_links.files ? *g_links.files : none;
}
