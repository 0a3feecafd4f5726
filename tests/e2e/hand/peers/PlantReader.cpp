// Reads a saved project with the main program's own reader and prints what the hand-built plant
// test checks, one line per object:
//   station <name> server=<name> kind=<n> net=<0|1> computer=<name> blocks=<n>
//   block <station> <name> variables=<n>
//   variable <name> item=<item id> float=<0|1> hi=<value> lo=<value> warnhi=<0|1> warnlo=<0|1>
//   item <page> <name> left=<n> top=<n> right=<n> bottom=<n>
//   korvo_plant_reader <project file>
// Runs in an installation's environment, whose language library the reader's texts come from.
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <cstdio>
#include <string>

namespace
{
// Stands in for the project's frame without a window: a message goes to stderr and is answered
// with OK at once. That keeps stdout for the object lines alone.
class Frame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT) override
    {
        std::fprintf(stderr, "korvo_plant_reader: %s\n", text);
        return IDOK;
    }
};

float LimitOf(const CPMakerConf& variable, const LongOrFloat& value)
{
    // The variable's type decides how the stored limit is read. A whole number above 16777216 may
    // be rounded by the cast to float.
    return variable.IsFloatType() ? value.Float() : static_cast<float>(value.Long());
}
} // namespace

// Exits with 2 for a wrong call, 1 when the setup or the opening fails, and 0 once all lines are
// printed.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: korvo_plant_reader <project file>\n");
        return 2;
    }
    if (!AfxWinInit(argc, argv))
        return 1;
    CLanguageLibrary language;
    int index = 0;
    // Any result other than 1 ends the run before the project is touched.
    if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
    {
        std::fprintf(stderr, "korvo_plant_reader: no English language library\n");
        return 1;
    }
    // The screen classes, both links and the message hook are in place before OnOpenDocument runs,
    // so what it asks of them has an answer.
    RegisterScreenClasses();
    Frame frame;
    // Declared after `frame`, so it is destroyed first and the link does not outlast its object.
    const CSeam<ProjectFrameLink>::CScoped frameInstalled(&frame);
    const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&GetProjectFiles());
    // Prints the box's text and answers No, so no question waits for a person.
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "korvo_plant_reader: %s\n", request.text.GetString());
        return IDNO;
    });
    CKorvolibDoc doc;
    if (!doc.OnOpenDocument(SystemPath(argv[1])))
    {
        std::fprintf(stderr, "korvo_plant_reader: %s does not open\n", argv[1]);
        return 1;
    }
    // A reference into `doc`, which therefore has to stay alive through both loops.
    const CProjectContent& content = doc.Content();
    for (int s = 0; s < content.m_stations.GetSize(); ++s)
    {
        const auto* station = static_cast<const CStation*>(content.m_stations.GetAt(s));
        // May be null; the line then shows an empty server and computer, kind=-1 and net=0, so a
        // station still gets its line.
        const SysDescription* description = station->GetDescription();
        std::printf(
            "station %s server=%s kind=%d net=%d computer=%s blocks=%d\n", station->StationName.GetString(),
            description ? description->GetName().GetString() : "", description ? description->GetKind() : -1,
            description && description->GetVariantNet(0) ? 1 : 0,
            description ? description->GetVariantText(SysDescription::kVariantComputer, 0).GetString() : "",
            station->GetDbsCount());
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            const CDbs* dbs = station->GetDbs(b);
            std::printf("block %s %s variables=%d\n", station->StationName.GetString(),
                        dbs->BufferName.GetString(), dbs->GetVariableCount());
            for (int v = 0; v < dbs->GetVariableCount(); ++v)
            {
                const CPMakerConf& variable = *dbs->GetVariable(v);
                // The line names neither station nor block: it belongs to the last block line
                // above it, so the order of output matters. %g keeps six significant digits, so a
                // limit of 1234567 prints as 1.23457e+06.
                std::printf("variable %s item=%s float=%d hi=%g lo=%g warnhi=%d warnlo=%d\n",
                            variable.GetNameText(), variable.GetText(kDDEItemName),
                            variable.IsFloatType() ? 1 : 0,
                            static_cast<double>(LimitOf(variable, variable.Hi)),
                            static_cast<double>(LimitOf(variable, variable.Lo)),
                            variable.Flags.WarnMessHi ? 1 : 0, variable.Flags.WarnMessLo ? 1 : 0);
            }
        }
    }
    // Pages follow after all the stations. A page has no line of its own, so one without items
    // leaves no trace in the output.
    for (int p = 0; p < content.m_pages.GetSize(); ++p)
    {
        const auto* page = static_cast<const COnePage*>(content.m_pages.GetAt(p));
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            const RECT* rect = item->GetRect();
            // The casts make the arguments match %ld whatever integer type the rectangle's fields
            // have.
            std::printf("item %s %s left=%ld top=%ld right=%ld bottom=%ld\n", page->m_strName.GetString(),
                        item->m_strName.GetString(), static_cast<long>(rect->left),
                        static_cast<long>(rect->top), static_cast<long>(rect->right),
                        static_cast<long>(rect->bottom));
        }
    }
    // Removes the hook while `doc` and `language` still exist; they are destroyed on return.
    SetMessageBoxHook(nullptr);
    return 0;
}
