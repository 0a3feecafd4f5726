// The page views' links to the main window and the project document.
#include "korvo/screens/PageViewLinks.h"

#include "korvo/objects/ObjectLinks.h"

namespace
{
PageViewFrameLink g_neutralFrameLink;
} // namespace

template <> CSeam<PageViewFrameLink>::Slot CSeam<PageViewFrameLink>::s_slot{&g_neutralFrameLink};

CPageViewDocument* GetCurrentPageViewDocument()
{
    return dynamic_cast<CPageViewDocument*>(CSeam<CObjectDocumentLink>::Get());
}
