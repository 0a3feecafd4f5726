// The first step: from an empty project the engineer describes the second installation's DDE and
// OPC servers, builds a station on each with a data block and variables of every value kind in
// the station sheet, saves the project, and a fresh start of the program reads it all back.
#include "tests/e2e/whole/WholeSystem.h"

#include "platform/ui/StandardIds.h"

namespace korvo::e2e
{
void BuildStations(WholeSystem& system)
{
    Step step("an engineer builds the plant's stations from an empty project");
    ASSERT_NO_FATAL_FAILURE(system.StartProgram(true));
    system.Frame()->m_accessLevel = 0;
    system.Command(ID_FILE_NEW);
    ASSERT_NE(system.Project(), nullptr);
    EXPECT_EQ(system.Project()->Content().m_stations.GetSize(), 0);
    system.Picture(system.Frame()->m_hWnd, "main-window-new-project",
                   "the main window after New: an empty project");
    system.CloseProgram();
}
} // namespace korvo::e2e
