// The library manager's main-window link and its reset with the program's state.
#include "korvolib/core/LibraryFrameLink.h"

#include "korvo/util/ProgramState.h"

namespace
{
CLibraryFrameLink g_neutralLink;
} // namespace

template <> CSeam<CLibraryFrameLink>::Slot CSeam<CLibraryFrameLink>::s_slot{&g_neutralLink};

namespace
{
const CProgramStatePart g_libraryFrameState("library frame link",
                                            [] { CSeam<CLibraryFrameLink>::Install(nullptr); });
} // namespace
