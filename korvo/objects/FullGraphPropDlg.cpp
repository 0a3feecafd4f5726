// The trend graph's dialogs.
#include "korvo/objects/FullGraph.h"

int CFullGraph::EditProperties(CWnd*, int)
{
    return 0;
}

void CFullGraph::RunTimeDialog()
{
    RequestRepaint();
}
