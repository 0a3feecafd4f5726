// The page views' links to the main window and the project document.
#include "korvo/screens/PageViewLinks.h"

#include "korvo/objects/ObjectLinks.h"

namespace
{
PageViewFrameLink* g_frameLink = nullptr;
} // namespace

PageViewFrameLink& GetPageViewFrameLink()
{
    static PageViewFrameLink neutral;
    return g_frameLink ? *g_frameLink : neutral;
}

PageViewFrameLink* InstallPageViewFrameLink(PageViewFrameLink* link)
{
    PageViewFrameLink* previous = g_frameLink;
    g_frameLink = link;
    return previous;
}

CPageViewDocument* GetCurrentPageViewDocument()
{
    return dynamic_cast<CPageViewDocument*>(GetGraphicObjectLinks().document);
}
