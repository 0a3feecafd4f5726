// The library manager's main-window link and its reset with the program's state.
#include "korvolib/core/LibraryFrameLink.h"

#include "korvo/util/ProgramState.h"

namespace
{
CLibraryFrameLink g_neutralLink;
CLibraryFrameLink* g_link = nullptr;

const CProgramStatePart g_libraryFrameState("library frame link", [] { g_link = nullptr; });
} // namespace

CLibraryFrameLink& GetLibraryFrameLink()
{
    return g_link ? *g_link : g_neutralLink;
}

void SetLibraryFrameLink(CLibraryFrameLink* link)
{
    g_link = link;
}
