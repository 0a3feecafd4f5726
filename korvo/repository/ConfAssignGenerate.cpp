// The per-computer projects of the assignment dialog: for every application on a computer, a
// project folder below the chosen one holding only the screens, event definitions, script
// text and process variables that the application's objects need, with the stations of other
// computers turned into connections to the program's own OPC or DDE server there.
#include "korvo/repository/ConfAssignDlg.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/objects/KisRect.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/Progres2Dlg.h"
#include "korvo/tools/ProgresDlg.h"
#include "korvo/util/DirDialog.h"
#include "korvo/util/EnterString.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/FileSystem.h"
#include "platform/ui/MessageBox.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// These types go onto variables whose station lives on another computer: GenerateEntry takes the
// first when the station's TypeComm is 0 and the second when it is 1. With any other TypeComm the
// variable keeps the type it was copied with.
constexpr BYTE kOpcServerType = 127;
constexpr BYTE kDdeServerType = 128;

// GenerateEntry calls this after its CreateDirectory calls, whose results it ignores. Such a call
// also fails when the folder already exists, so what counts is whether the path is a folder in the
// end. A plain file of that name gives FALSE.
BOOL IsFolder(const CString& path)
{
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A null text becomes an empty view, because a string_view must not be built from a null pointer.
// CollectVariable drops empty names, so optional texts can be pushed without a test. The view owns
// nothing and lasts as long as the text behind it.
std::string_view View(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

// The bytes that separate names in a script text.
bool IsScriptSeparator(unsigned char c)
{
    // The byte must come in unsigned, or the upper half would be negative and miss the test for
    // 128 and above. Underscore, $ and @ are not separators, so "A_1+B" splits into "A_1" and "B".
    return (c >= 1 && c <= 32) || c >= 128 || std::strchr("!#%&()*+,-./:;<=>?[]^{|}~", c) != nullptr;
}
} // namespace

// The state of one entry's write: the project's objects by name and what the entry needs. Names
// are looked up as views of the project's own texts, which stay in place while an entry is
// collected.
struct ConfAssignGeneration
{
    // A project variable with the block and station that hold it, since GenerateEntry has to
    // rebuild both around the copy. neededVariables and variableSeen keep addresses of these
    // records; that works because an unordered_map does not move its elements and nothing is
    // removed after the constructor.
    struct Variable
    {
        CPMakerConf* variable;
        CDbs* block;
        CStation* station;
    };

    CConfAssignDlg& dialog;
    // A reference, not a copy: GenerateEntry passes m_currentComputer, so changing that member
    // while an entry is being written would change what IsLocal answers halfway through.
    const CString& computer;
    std::unordered_map<std::string_view, COnePage*> pages;
    std::unordered_map<std::string_view, CErrorMessage*> events;
    std::unordered_map<std::string_view, Variable> variables;
    // Pages, events and variables each have a vector, which keeps the order in which they were
    // first reached, and a set, which tells whether one was already taken. The order carries over
    // into the selection, and the sets end circles of references. Script modules need no vector,
    // as their text goes straight into script.
    std::vector<COnePage*> neededPages;
    std::unordered_set<const COnePage*> pageSeen;
    std::vector<CErrorMessage*> neededEvents;
    std::unordered_set<const CErrorMessage*> eventSeen;
    std::vector<const Variable*> neededVariables;
    std::unordered_set<const Variable*> variableSeen;
    std::unordered_set<const CTypeObject*> mathSeen;
    CString script;
    std::vector<std::string_view> pendingNames; // CollectVariable's work list

    ConfAssignGeneration(CConfAssignDlg& owner, ConfAssignProject& project, const CString& current)
        : dialog(owner), computer(current)
    {
        const CObArray& pageList = project.Pages();
        for (int i = 0; i < pageList.GetSize(); ++i)
        {
            auto* page = static_cast<COnePage*>(pageList[i]);
            // emplace leaves an existing key alone, so of two pages with the same name the first
            // in the list is the one found; events and variables below follow the same rule. The
            // key is a view of the page's own name, so the page must not be renamed or deleted
            // while this object is in use.
            pages.emplace(page->m_strName.GetString(), page);
        }
        const CObArray& eventList = project.Events();
        for (int i = 0; i < eventList.GetSize(); ++i)
        {
            auto* event = static_cast<CErrorMessage*>(eventList[i]);
            events.emplace(View(event->GetText(CErrorMessage::kTextKey)), event);
        }
        CObArray& stations = project.Stations();
        // The variables are counted first so that the table gets its size once instead of being
        // rebuilt while it fills.
        std::size_t count = 0;
        for (int s = 0; s < stations.GetSize(); ++s)
        {
            auto* station = static_cast<CStation*>(stations[s]);
            for (int b = 0; b < station->GetDbsCount(); ++b)
                count += static_cast<std::size_t>(station->GetDbs(b)->GetVariableCount());
        }
        variables.reserve(count);
        for (int s = 0; s < stations.GetSize(); ++s)
        {
            auto* station = static_cast<CStation*>(stations[s]);
            for (int b = 0; b < station->GetDbsCount(); ++b)
            {
                CDbs* block = station->GetDbs(b);
                for (int v = 0; v < block->GetVariableCount(); ++v)
                {
                    CPMakerConf* variable = block->GetVariable(v);
                    // All stations share one space of names. If two stations both have a variable
                    // LEVEL, the one from the earlier station is found, and with it that station's
                    // block and home computers.
                    variables.emplace(View(variable->GetNameText()), Variable{variable, block, station});
                }
            }
        }
    }

    // A station is local when it has no home computer or this one among them.
    bool IsLocal(const CStation& station) const
    {
        if (station.CompHome.GetSize() == 0)
            return true;
        // The comparison is exact, including case. With the homes PC2 and PC3 the station is local
        // while PC2's entry is written and remote while PC1's is.
        for (int i = 0; i < station.CompHome.GetSize(); ++i)
        {
            if (station.CompHome[i] == computer)
                return true;
        }
        return false;
    }

    // The variable and, in turn, the variables it names: a work list instead of recursion,
    // so that long chains of references cannot exhaust the stack.
    void CollectVariable(std::string_view first)
    {
        // Kept across calls: a list of its own for each of the hundred thousand variables of a
        // large entry was most of the collection's allocations.
        std::vector<std::string_view>& pending = pendingNames;
        pending.clear();
        pending.push_back(first);
        while (!pending.empty())
        {
            const std::string_view name = pending.back();
            pending.pop_back();
            if (name.empty())
                continue;
            // The first name may be a view of the caller's temporary string. That is enough,
            // because it serves just for this lookup and what is kept is the address of the map's
            // record. Words that name no variable end here, and so does a variable met again,
            // which stops a circle such as A limited by B and B limited by A.
            auto found = variables.find(name);
            if (found == variables.end() || !variableSeen.insert(&found->second).second)
                continue;
            neededVariables.push_back(&found->second);
            const CPMakerConf& variable = *found->second.variable;
            const bool local = IsLocal(*found->second.station);
            // Pushed in reverse, so that they are taken in their order.
            if (local || !(variable.Flags.Readonly || variable.Flags.Const))
            {
                // The names for input limits and validity are left out in one case: a remote
                // variable that is Readonly or Const. A remote variable that can be written still
                // brings them, and so does every local one.
                for (int text : {kMinInputName, kMaxInputName, kValidPMakerName})
                    pending.push_back(View(variable.GetText(text)));
            }
            for (int text : {kTimePmakerName, kLoloName, kLoName, kHiName, kHihiName})
                pending.push_back(View(variable.GetText(text)));
            // The list is a stack, so the name pushed last is taken first: the archive's master,
            // then Hihi, Hi, Lo, Lolo, time, and after those valid, maximum and minimum. Each is
            // followed to its end before the next. The cast gives null when there is no archive or
            // it is of another class, and then nothing is pushed.
            if (variable.Flags.Dependent && local)
            {
                if (const auto* archive = dynamic_cast<const CPMArchComplex*>(variable.GetArchive()))
                    pending.push_back(archive->MasterPmName.GetString());
            }
        }
    }

    // Takes the named screen and every screen that can be reached from it through page switches,
    // each once. A name without a page is passed over, and pageSeen ends the walk when two screens
    // switch to each other.
    void CollectScreen(const CString& first)
    {
        std::vector<CString> pending{first};
        while (!pending.empty())
        {
            const CString name = pending.back();
            pending.pop_back();
            auto found = pages.find(std::string_view(name.GetString()));
            if (found == pages.end() || pageSeen.count(found->second))
                continue;
            COnePage* page = found->second;
            pageSeen.insert(page);
            neededPages.push_back(page);
            // The switches are gathered in the page's order and pushed in reverse. If page A
            // switches to B and then C, the list ends in C, B; B is taken next, together with what
            // B leads to, and C after that.
            std::vector<CString> switches;
            for (int i = 0; i < page->GetItemCount(); ++i)
            {
                COneItem* item = page->GetItem(i);
                for (int o = 0; o < item->GetObjectCount(); ++o)
                {
                    CKisRect* object = item->GetObject(o);
                    CollectObjectVariables(*object);
                    if (object->IsPageSwitch())
                        switches.push_back(object->GetTargetName());
                }
            }
            // The second list's objects give their variables only.
            for (int i = 0; i < page->m_runObjects.GetSize(); ++i)
            {
                auto* item = dynamic_cast<COneItem*>(page->m_runObjects[i]);
                for (int o = 0; item && o < item->GetObjectCount(); ++o)
                    CollectObjectVariables(*item->GetObject(o));
            }
            pending.insert(pending.end(), switches.rbegin(), switches.rend());
        }
    }

    void CollectObjectVariables(CKisRect& object)
    {
        for (int v = 0; v < object.GetVarCount(); ++v)
        {
            const char* name = object.GetVarName(v);
            // Copied: an object may give its names from a buffer of its own.
            const std::string copy = name ? name : "";
            CollectVariable(copy);
        }
    }

    void CollectScriptNames(const CString& text)
    {
        // Works on a copy in which comments and separators become blanks, so that the words left
        // over can be cut out at the blanks. The text that goes into the project is added by
        // CollectObjects and stays as it was written.
        std::string copy(text.GetString());
        const std::size_t size = copy.size();
        for (std::size_t i = 0; i < size; ++i)
        {
            if (copy[i] == '/' && i + 1 < size && copy[i + 1] == '*')
            {
                const std::size_t end = copy.find("*/", i + 2);
                const std::size_t stop = end == std::string::npos ? size : end + 2;
                std::fill(copy.begin() + static_cast<std::ptrdiff_t>(i),
                          copy.begin() + static_cast<std::ptrdiff_t>(stop), ' ');
                i = stop - 1;
            }
            else if ((copy[i] == '/' && i + 1 < size && copy[i + 1] == '/') || copy[i] == 5)
            {
                while (i < size && copy[i] != '\n')
                    copy[i++] = ' ';
            }
            else if (IsScriptSeparator(static_cast<unsigned char>(copy[i])))
                copy[i] = ' ';
        }
        std::size_t at = 0;
        while (at < size)
        {
            while (at < size && copy[at] == ' ')
                ++at;
            std::size_t end = at;
            while (end < size && copy[end] != ' ')
                ++end;
            // Digits at the front are skipped: 100 leaves nothing to look up, and 25TANK is looked
            // up as TANK. Every other word is tried, keywords of the script included, since
            // CollectVariable ignores what is not a variable.
            std::size_t start = at;
            while (start < end && copy[start] >= '0' && copy[start] <= '9')
                ++start;
            if (start < end)
                CollectVariable(std::string_view(copy).substr(start, end - start));
            at = end;
        }
    }

    // Walks the objects in list order and enters groups where they stand, so this order decides
    // the order of the collected script text. Objects of a type without a case add nothing.
    void CollectObjects(const CTypedPtrArray<CObArray, CTypeObject*>& list, int depth = 0)
    {
        // Groups never contain themselves; the depth only guards against a damaged registry.
        if (depth > 1000)
            return;
        for (int i = 0; i < list.GetSize(); ++i)
        {
            CTypeObject* object = list[i];
            switch (object->m_nType)
            {
            case CTypeObject::kGroup:
                CollectObjects(static_cast<CConfGroup*>(object)->m_members, depth + 1);
                break;
            case CTypeObject::kTag:
                CollectVariable(object->m_strName.GetString());
                break;
            case CTypeObject::kEvent: {
                // An event that the project no longer has is passed over. One that it has also
                // brings the variable named in its kTextName text; when the event is reached again
                // that lookup is repeated, but variableSeen keeps the result single.
                auto found = events.find(std::string_view(object->m_strName.GetString()));
                if (found == events.end())
                    break;
                if (eventSeen.insert(found->second).second)
                    neededEvents.push_back(found->second);
                CollectVariable(View(found->second->GetText(CErrorMessage::kTextName)));
                break;
            }
            case CTypeObject::kMath: {
                // A module reached twice (directly and through a group) is written once: twice
                // would define its functions twice.
                if (!mathSeen.insert(object).second)
                    break;
                const CString& text = static_cast<CConfMathObject*>(object)->m_strText;
                // The added line end keeps the last line of one module from running into the first
                // line of the next.
                script += text + "\n";
                CollectScriptNames(text);
                break;
            }
            case CTypeObject::kScreen:
                CollectScreen(object->m_strName);
                break;
            default:
                break;
            }
        }
    }
};

// ---- Where the projects go ----

BOOL CConfAssignDlg::IsFolderNameSafe(const CString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return FALSE;
    for (int i = 0; i < name.GetLength(); ++i)
    {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c == 127 || c == '/' || c == '\\')
            return FALSE;
    }
    return TRUE;
}

CString CConfAssignDlg::GetProjectFolderName()
{
    // With a database the project's name is used, otherwise the file name without its folder and
    // last extension: C:\plant\Boiler.v2.KPR gives Boiler.v2. A dot at the very front is kept as
    // part of the name. A project without a path gives an empty name, which GenerateEntry then
    // refuses.
    if (CConfDatabase* gateway = m_project.Gateway())
        return gateway->projectName;
    CString name = m_project.PathName();
    const int slash = name.ReverseFind('\\');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    if (dot > 0)
        name = name.Left(dot);
    return name;
}

BOOL CConfAssignDlg::AskName(CString& text, UINT captionId, UINT promptId)
{
    CEnterString dialog(text, this);
    return dialog.AskTextById(text, captionId, promptId);
}

BOOL CConfAssignDlg::ChooseFolder(CString& folder)
{
    CString title;
    title.LoadString(kChooseFolderId);
    CDirDialog dialog(title, m_programFolder, "", this);
    if (!dialog.DoModal())
        return FALSE;
    folder = dialog.m_strPath;
    return TRUE;
}

void CConfAssignDlg::OnGenerate()
{
    // Kind, text and parent are copied before the folder dialog opens, so what gets written is
    // what was selected when the command began. For an application the parent item's text is the
    // computer, since one application name can occur under several computers.
    const BYTE kind = m_leftKind;
    if (kind != kProject && kind != kComputer && kind != kApplication)
        return;
    const CString text = m_leftText;
    const CString parent =
        kind == kApplication ? m_left.GetItemText(m_left.GetParentItem(m_leftItem)) : CString();
    CString folder;
    if (!ChooseFolder(folder))
        return;
    // GenerateEntry puts a backslash in front of each name it adds, so those at the end are cut:
    // "C:\" becomes "C:" and then "C:\Boiler".
    while (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    if (kind == kProject)
        GenerateAll(folder);
    else if (kind == kComputer)
        GenerateComputer(text, folder);
    else
        GenerateApplication(text, parent, folder);
}

void CConfAssignDlg::GenerateAll(const CString& folder)
{
    m_progress2 = std::make_unique<CProgres2Dlg>(this);
    m_progress2->Start();
    m_progress2->SetRange(0, m_computers.GetCount(), 1);
    // The names are copied out first, so that the map is not being walked while projects are
    // written and messages may be shown.
    std::vector<CString> computers;
    POSITION position = m_computers.GetStartPosition();
    while (position)
    {
        CString name;
        void* value = nullptr;
        m_computers.GetNextAssoc(position, name, value);
        computers.push_back(name);
    }
    for (const CString& computer : computers)
    {
        m_progress2->StepIt();
        GenerateComputerEntries(computer, folder);
    }
    if (m_progress2->GetSafeHwnd())
        m_progress2->DestroyWindow();
    // The pointer must be null again afterwards, because GenerateComputerEntries chooses the
    // progress window by testing m_progress2 first. One left behind would take the steps of a
    // later single computer.
    m_progress2.reset();
}

void CConfAssignDlg::GenerateComputer(const CString& computer, const CString& folder)
{
    m_progress = std::make_unique<CProgresDlg>(this);
    m_progress->Start();
    GenerateComputerEntries(computer, folder);
    if (m_progress->GetSafeHwnd())
        m_progress->DestroyWindow();
    m_progress.reset();
}

void CConfAssignDlg::GenerateApplication(const CString& application, const CString& computer,
                                         const CString& folder)
{
    // The entries are copied first: a write never changes them, but the list is the dialog's.
    std::vector<const CDbsConfObject*> entries;
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        if (m_entries[i]->m_strComputer == computer && m_entries[i]->m_strApplication == application)
            entries.push_back(m_entries[i]);
    }
    for (const CDbsConfObject* entry : entries)
        GenerateEntry(*entry, folder);
}

void CConfAssignDlg::GenerateComputerEntries(const CString& computer, const CString& folder)
{
    std::vector<const CDbsConfObject*> entries;
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        if (m_entries[i]->m_strComputer == computer)
            entries.push_back(m_entries[i]);
    }
    const int count = static_cast<int>(entries.size());
    // Under GenerateAll the entries move the detail bar, while the main bar counts computers.
    // Under GenerateComputer they move the one bar there is.
    if (m_progress2)
        m_progress2->SetDetailRange(0, count, 1);
    else if (m_progress)
        m_progress->SetRange(0, count, 1);
    for (const CDbsConfObject* entry : entries)
    {
        CString text;
        text.Format("%s: %s", entry->m_strComputer.GetString(), entry->m_strApplication.GetString());
        if (m_progress2)
        {
            m_progress2->SetText(text);
            m_progress2->StepDetail();
        }
        else if (m_progress)
        {
            m_progress->SetText(text);
            m_progress->StepIt();
        }
        // The result is not looked at, so an entry that fails or is declined does not keep the
        // remaining ones from being written.
        GenerateEntry(*entry, folder);
    }
}

// Writes one entry in three stages: the folders, then the collection of what its objects need,
// then fresh stations, blocks and variables around the collected ones for WriteSelection. An entry
// without an application gives FALSE without a message; otherwise the result is FALSE unless
// WriteSelection reports success.
BOOL CConfAssignDlg::GenerateEntry(const CDbsConfObject& entry, const CString& folder)
{
    if (entry.m_strApplication.IsEmpty())
        return FALSE;
    m_currentComputer = entry.m_strComputer;

    // A name that is a folder's must not lead outside the chosen folder.
    const CString project = GetProjectFolderName();
    // For the folder D:\out, project Boiler, computer PC1 and application View the file becomes
    // D:\out\Boiler\PC1\View\Boiler.KPR. CreateDirectory makes one level at a time, so the order
    // matters. A refused name stops the entry, and the levels made before it stay on disk.
    const CString names[] = {project, entry.m_strComputer, entry.m_strApplication};
    CString path = folder;
    for (const CString& name : names)
    {
        if (!IsFolderNameSafe(name))
        {
            const CString failed = path + "\\" + name;
            if (CLogErrorArray* log = GetProgramLog())
                log->AddError("A per-computer project was not written: \"" + name +
                              "\" cannot name a folder below " + folder);
            Message(kFolderFailedId, failed, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        path += "\\" + name;
        ::CreateDirectory(path);
    }
    if (!IsFolder(path))
    {
        Message(kFolderFailedId, path, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // From here to the end there is no early return. One added in between would have to end the
    // wait cursor and delete the stations made so far.
    BeginWaitCursor();
    const CString base = path + "\\" + project;

    ConfAssignGeneration generation(*this, m_project, m_currentComputer);
    generation.CollectObjects(entry.m_objects);

    ConfAssignSelection selection;
    // Pages and events go into the selection as the project's own objects, not as copies, so they
    // must not be deleted with it.
    for (COnePage* page : generation.neededPages)
        selection.pages.Add(page);
    for (CErrorMessage* event : generation.neededEvents)
        selection.events.Add(event);
    selection.scriptText = generation.script;

    std::map<std::string, CStation*> created;
    // The blocks made in each station made, by name: a walk of the station's blocks for every
    // variable compared names about fifty times a variable.
    std::unordered_map<const CStation*, std::unordered_map<std::string_view, CDbs*>> createdBlocks;
    BOOL incomplete = FALSE;
    for (const ConfAssignGeneration::Variable* needed : generation.neededVariables)
    {
        const CStation& source = *needed->station;
        const bool local = generation.IsLocal(source);
        // The reference is to the map's own slot: it is null the first time a station name comes
        // up and is filled below, so later variables of that station find the station already
        // made. Stations without a needed variable never get here and are left out of the project.
        CStation*& station = created[source.StationName.GetString()];
        if (!station)
        {
            station = new CStation;
            station->CopySettings(source);
            // By the rule of IsLocal, a station without home computers is local everywhere, so the
            // written project treats each of its stations as its own.
            station->CompHome.RemoveAll();
            SysDescription* description = station->GetDescription();
            if (local)
            {
                for (int v = 0; v < description->GetVariantCount(); ++v)
                {
                    // Variants already marked as reached over the network are looked at again: the
                    // mark is taken off where the variant's computer is the current one. Variants
                    // without the mark are not touched.
                    if (description->GetVariantNet(v))
                        description->SetVariantNet(
                            v, description->GetVariantText(SysDescription::kVariantComputer, v) !=
                                   m_currentComputer);
                }
            }
            else
            {
                // A remote station has at least one home, and the current computer is not among
                // them, or IsLocal would have said otherwise. Homes PC2 and PC3 therefore give two
                // variants, both marked as reached over the network.
                const int homes = source.CompHome.GetSize();
                SysDescription* remote = nullptr;
                if (source.TypeComm == 0 || source.TypeComm == 1)
                {
                    const bool opc = source.TypeComm == 0;
                    remote = new SysDescription;
                    remote->SetKind(opc ? SysDescription::kOpcServer : SysDescription::kDdeServer);
                    remote->SetName(opc ? " _OPC_Korvo" : " _DDE_Korvo");
                }
                else
                    remote = new SysDescription;
                remote->SetVariantCount(homes);
                for (int i = 0; i < homes; ++i)
                {
                    const CString& home = source.CompHome[i];
                    remote->SetVariantText(SysDescription::kVariantName, i, home);
                    remote->SetVariantText(SysDescription::kVariantComputer, i, home);
                    remote->SetVariantNet(i, home != m_currentComputer);
                    if (source.TypeComm == 0)
                        remote->SetVariantText(SysDescription::kVariantServer, i, "HALM.OPC_Korvo.1");
                    else if (source.TypeComm == 1)
                    {
                        remote->SetVariantText(SysDescription::kVariantServer, i, "Korvo");
                        remote->SetVariantText(SysDescription::kVariantShare, i, "Korvo");
                        remote->SetVariantText(SysDescription::kVariantTopic, i, "Parameter");
                    }
                }
                remote->ServerSwitchAuto = source.SwitchAuto;
                station->SetDescription(remote);
            }
            selection.stations.Add(station);
        }
        // The key is a view of the project block's name, which outlives this map. Looking up by
        // station first keeps blocks of the same name in different stations apart.
        CDbs*& block = createdBlocks[station][std::string_view(needed->block->BufferName.GetString())];
        if (!block)
        {
            block = new CDbs(*needed->block, station, FALSE);
            station->AddDbs(block);
        }
        auto* variable = new CPMaker(*needed->variable, block);
        // One variable with the id 0 is enough to make the entry incomplete. The loop still goes
        // on, so that the question below is asked once for the whole entry.
        if (variable->PMakerID == 0)
            incomplete = TRUE;
        if (!local)
        {
            if (source.TypeComm == 0)
                variable->PMakerType = kOpcServerType;
            else if (source.TypeComm == 1)
                variable->PMakerType = kDdeServerType;
            // All changes go to the copy; the project's variable keeps its settings. A remote
            // variable loses its flags for storing, computing and sending, its dead band and its
            // DDE item name, while a local one keeps them all.
            variable->Flags.StoreOdbc = 0;
            variable->Flags.StoreWithTime = 0;
            variable->Flags.Compute = 0;
            variable->Flags.SendToSys = 0;
            variable->DeadBand.SetLong(0);
            variable->SetText(kDDEItemName, "");
            // Readonly alone clears FitValue, Readonly with Const clears CheckValid as well, and
            // Const alone clears neither.
            if (needed->variable->Flags.Readonly)
            {
                variable->Flags.FitValue = 0;
                if (needed->variable->Flags.Const)
                    variable->Flags.CheckValid = 0;
            }
        }
        block->AddVariable(variable);
    }

    void* id = nullptr;
    // The map holds the number itself in place of a pointer, so it is cast back and not followed.
    // A computer without an id leaves the selection's starting value.
    if (m_project.ComputerIds().Lookup(m_currentComputer, id))
        selection.computerId = static_cast<LONG>(reinterpret_cast<INT_PTR>(id));

    BOOL written = FALSE;
    // The question appears just for an incomplete entry. If it is declined nothing is written, but
    // the stations are still freed below.
    if (!incomplete || Message(kIncompleteEntryId, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
        written = m_project.WriteSelection(selection, base + ".KPR");

    // The stations were made here and belong to nobody else, so they are deleted once
    // WriteSelection is done with them, whether it succeeded or not.
    for (int i = 0; i < selection.stations.GetSize(); ++i)
        delete selection.stations[i];
    EndWaitCursor();
    return written;
}
