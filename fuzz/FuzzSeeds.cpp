// Writes the small seed corpora of the fuzz targets into <folder>/<target>/, each seed made
// by the writer the program itself uses for that data where there is one, so that fuzzing
// starts from well-formed input. Usage: fuzz_seeds <corpus folder>
#include "fuzz/FuzzSupport.h"
#include "fuzz/RepositorySupport.h"
#include "fuzz/ScriptSupport.h"
#include "fuzz/SqliteText.h"

#include "korvo/app/CofSettings.h"
#include "korvo/app/InstanceRequest.h"
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/archive/DayFile.h"
#include "korvo/engineering/StationClipboardItem.h"
#include "korvo/events/PageClipboard.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveRecord.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/SetValue.h"
#include "korvo/project/CalendarDataFile.h"
#include "korvo/project/GraphicLibraryFile.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/WorkLayoutFile.h"
#include "korvo/project/WorkstationRecords.h"
#include "korvo/repository/ExpImp.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/RecipeRecords.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/ComplexWindowPos.h"
#include "korvo/util/DayFileFormat.h"
#include "korvo/util/PigStringArray.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/util/ReportCommandLine.h"
#include "tests/korvo/project/ProjectFake.h"
#include "tests/support/ArchiveTestStore.h"

#include "platform/base/Array.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/List.h"
#include "platform/base/Map.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/base/Time.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/DataObject.h"
#include "platform/com/InterfaceMarshaller.h"
#include "platform/com/WireFormat.h"
#include "platform/com/opc/OpcDa.h"
#include "platform/dde/DdeWire.h"
#include "platform/ui/DockState.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/res/AcceleratorTable.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/MenuFlags.h"
#include "platform/ui/res/MenuTemplate.h"
#include "platform/ui/res/ResourceFormat.h"
#include "platform/ui/res/VersionInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

using Bytes = std::vector<BYTE>;

// The stored form of the archive target's node class: name, child count, then per child a
// class selector and the object.
class CFuzzNode : public CObject
{
    // The macro gives the class its run-time class record, which WriteObject needs to put the
    // class name and schema in front of an object. Without it a node could be stored only as a
    // member, by a direct call of Serialize.
    DECLARE_SERIAL(CFuzzNode)
public:
    // Only the storing direction exists, since this program writes nodes and does not read them.
    // The order of the fields here is the stored form itself, so a change to it changes what the
    // seeds mean to their reader.
    void Serialize(CArchive& ar) override
    {
        // The count goes out as one byte, so a node can state 255 children at most; the cast would
        // cut 256 down to 0 while the loop still wrote all of them. The largest node built here
        // has three.
        ar << m_name << static_cast<BYTE>(m_children.size());
        // Children go out as object pointers, so the archive adds the class and handles repeats:
        // an object it has stored before becomes a reference to the first copy. That is what lets
        // a node be its own descendant without the recursion running on forever.
        for (const auto& [selector, child] : m_children)
            ar << selector << child;
    }
    CString m_name;
    // The pointers are borrowed: nothing here deletes them, and the nested seed fills them with
    // the addresses of local objects. The selector is 0 for a child node and 1 for a string array.
    std::vector<std::pair<BYTE, CObject*>> m_children;
};
// The schema number 2 is stored with the class name. VERSIONABLE_SCHEMA leaves it to the class's
// own reading code to accept another number, where a plain schema would make the archive refuse
// the object on a mismatch.
IMPLEMENT_SERIAL(CFuzzNode, CObject, VERSIONABLE_SCHEMA | 2)

namespace
{
// Set once by main from its argument before the first seed function runs; an earlier call of Seed
// would write below an empty folder name.
std::string g_corpus;

using korvo::fuzz::FileBytes;
using korvo::fuzz::Prefixed;

void Seed(const char* target, const char* name, const Bytes& bytes)
{
    korvo::fuzz::WriteSeed(g_corpus, target, name, bytes);
}

// Runs the function on a storing archive and hands back the bytes it wrote, so a seed can be
// described by the same insertions and Serialize calls that would write a file. Objects the
// function captures need to live only until this returns.
template <typename Fn> Bytes Store(Fn&& fn)
{
    return korvo::fuzz::StoreBytes(std::forward<Fn>(fn));
}

void ArchiveSeeds()
{
    // The stream is a list of steps: a selector byte, then the data that step reads, such as 0
    // before a string or 2 before a time and a time span. The casts matter, because the argument's
    // type decides how many bytes go out: WORD(1) takes two, LONGLONG(4) eight.
    Seed("fuzz_archive", "scalars", Store([](CArchive& ar) {
             ar << BYTE(0) << CString("hello") << BYTE(1) << WORD(3) << BYTE(2) << CTime(1000000000)
                << CTimeSpan(3600) << BYTE(6) << WORD(1) << LONG(-2) << DWORD(3) << LONGLONG(4) << 5.5f
                << 6.25;
             ar << BYTE(4);
             // WriteString puts out the bare characters with no length in front, unlike the
             // insertion of a CString. The line end within the text is therefore the only thing
             // that tells a reader where the line stops.
             ar.WriteString("a line\r\n");
         }));
    Seed("fuzz_archive", "collections", Store([](CArchive& ar) {
             CStringArray strings;
             strings.Add("a");
             strings.Add("bc");
             ar << BYTE(3) << BYTE(1);
             // Selector 3 introduces a whole object, and the byte after it names the expected
             // class as the node's children do: 1 for a string array. The same array follows under
             // selector 7 by Serialize alone, which leaves out the class information.
             ar.WriteObject(&strings);
             ar << BYTE(7);
             strings.Serialize(ar);
             CStringList list;
             list.AddTail("x");
             ar << BYTE(9);
             list.Serialize(ar);
             CMapStringToString map;
             map.SetAt("k", "v");
             ar << BYTE(10);
             map.Serialize(ar);
             CDWordArray words;
             words.Add(7);
             ar << BYTE(8);
             words.Serialize(ar);
         }));
    Seed("fuzz_archive", "nested", Store([](CArchive& ar) {
             CFuzzNode root;
             root.m_name = "root";
             CFuzzNode leaf;
             leaf.m_name = "leaf";
             CStringArray strings;
             strings.Add("s");
             // The third child is the root itself, so the seed holds a cycle. The root is already
             // known to the archive when its children are written, and the child comes out as a
             // back reference.
             root.m_children = {{0, &leaf}, {1, &strings}, {0, &root}};
             ar << BYTE(3) << BYTE(0);
             ar.WriteObject(&root);
             ar << BYTE(3) << BYTE(0);
             // The leaf was stored as a child of the root in this same archive, so this top-level
             // write yields a reference to it and not a second copy. Two separate Store calls
             // would lose that case.
             ar.WriteObject(&leaf);
         }));
}

void PigStringSeeds()
{
    // The two arrays cover the plain and the scrambled class, and the plain one includes an empty
    // string between two filled ones.
    CPigStringArray plain;
    plain.SetAtGrow(0, "first");
    plain.SetAtGrow(1, "");
    plain.SetAtGrow(2, "third text");
    CEncriptPigStringArray scrambled;
    scrambled.SetAtGrow(0, "secret");
    scrambled.SetAtGrow(1, "more");
    // The first byte tells how the rest is to be read: 0 for an object with its class, 1 for a
    // plain member, 2 for a scrambled member. Both objects share 0 because the stored class name
    // tells them apart; a member carries no name and needs a value of its own.
    Seed("fuzz_pig_strings", "object", Prefixed(0, Store([&](CArchive& ar) { ar.WriteObject(&plain); })));
    Seed("fuzz_pig_strings", "scrambled_object",
         Prefixed(0, Store([&](CArchive& ar) { ar.WriteObject(&scrambled); })));
    Seed("fuzz_pig_strings", "member", Prefixed(1, Store([&](CArchive& ar) { plain.Serialize(ar); })));
    Seed("fuzz_pig_strings", "scrambled_member",
         Prefixed(2, Store([&](CArchive& ar) { scrambled.Serialize(ar); })));
}

void CofSeeds()
{
    const std::string folder = korvo::fuzz::Subfolder("cof");
    CRegistrySettings folders;
    // The member gets the bare folder, and the settings file then appears directly in it: the read
    // below takes korvo.cof from that same folder. Changing one without the other leaves the seed
    // without its data.
    folders.m_exeFile = SystemPath(folder);
    folders.m_archiveFile = SystemPath(folder) + "\\archive";
    CMainFrameState state;
    CRecipeCatalogue recipes;
    CCofSettings settings(folders, state, recipes);
    settings.SetCofDefaults();
    settings.m_currentProjectPath = [] { return CString("\\plant\\boiler.KPR"); };
    if (!settings.SaveCofFile(FALSE))
        korvo::fuzz::Broken("the settings file could not be written");
    const Bytes current = FileBytes(folder + "/korvo.cof");
    // The seed programs of the library manager and of the report generator read this seed back
    // from the corpus by its target and name, to make their own main_program seeds. Renaming it
    // would make them leave those seeds out without an error.
    Seed("fuzz_cof_settings", "current", current);
    // The same bytes labelled as older layouts, and a file cut short.
    for (const char* version : {"250", "233", "200"})
    {
        Bytes older = current;
        // The three version digits follow a signature of three bytes, so they are overwritten in
        // place at offsets 3 to 5. The content stays in the current layout: only the label claims
        // to be 250, 233 or 200.
        std::copy(version, version + 3, older.begin() + 3);
        // The minimum keeps this a cut: for a file shorter than 700 bytes a plain resize to 700
        // would append zeros instead.
        older.resize(std::min<std::size_t>(older.size(), 700));
        Seed("fuzz_cof_settings", (std::string("labelled_") + version).c_str(), older);
    }
}

void ReceiptSeeds()
{
    // Builds the seven bytes in front of the lists: the letters KVR, three version digits and a
    // closing zero.
    auto header = [](const char* version) {
        Bytes bytes{'K', 'V', 'R'};
        bytes.insert(bytes.end(), version, version + 3);
        bytes.push_back(0);
        return bytes;
    };
    // Writes the part after the header. With projects, their array precedes the recipe list;
    // without, the stream starts at the recipe list. The flag must suit the version in the header:
    // 313 goes with projects, 231 without.
    auto recipes = [](bool withProjects) {
        return Store([&](CArchive& ar) {
            CObArray projects;
            COneProject boiler("Boiler", "\\plant\\boiler.KPR");
            projects.Add(&boiler);
            if (withProjects)
                ar.WriteObject(&projects);
            // The array is given addresses of local objects. That works because a CObArray does
            // not delete its elements, and everything is written before the function returns.
            CObArray list;
            COneMainGr a;
            a.m_strName = "A";
            a.AddVariant(new COneSecGr("a1", "\\d\\a1.KDF"));
            a.AddVariant(new COneSecGr("a2", "\\d\\a2.KDF"));
            list.Add(&a);
            ar.WriteObject(&list);
        });
    };
    Bytes current = header("313");
    const Bytes body = recipes(true);
    current.insert(current.end(), body.begin(), body.end());
    Seed("fuzz_receipt", "current", current);
    Bytes older = header("231");
    const Bytes oldBody = recipes(false);
    older.insert(older.end(), oldBody.begin(), oldBody.end());
    Seed("fuzz_receipt", "older", older);
    // The older body alone, so the input starts straight with the recipe list's object and not
    // with the KVR signature.
    Seed("fuzz_receipt", "no_header", oldBody);
}

void ScriptSeeds()
{
    // The packages have to be loaded before the first script is compiled; a failure stops the
    // program here and not later as a puzzling compile error.
    if (!korvo::fuzz::LoadScriptPackages())
        korvo::fuzz::Broken("the script packages could not be loaded");
    std::unique_ptr<CErrorBase> errors = korvo::fuzz::NewErrorList();
    // Each script leans on one part of the language: expressions, a loop, a condition with
    // built-in functions, and operators written between their operands. They are compiled but not
    // run, so the loop's result (0 + 1 + 2 + 3 + 4 = 10) does not appear in any seed.
    const char* scripts[][2] = {
        {"assign", "a = b + 2 * c; u = v / 2.5;"},
        {"loop", "d = 0; for (e = 0; e < 5; e = e + 1) d = d + e;"},
        {"branch", "if (a > 5) w = sqrt 16.0 + pi(); else w = 0.0; invalidate(x); y = isvalid x;"},
        {"functions", "z = ((u - 4.0) * 6.25 max 0.0) min 100.0; f = a # 3; g = -h;"},
    };
    for (const auto& [name, text] : scripts)
    {
        // A fresh variable set and runner for each script keep its seed free of the names and code
        // of the scripts before it. The error list is shared by them all.
        CArgSetLF variables;
        CScriptRunner runner(errors.get());
        if (!korvo::fuzz::CompileScript(text, variables, runner, *errors))
            korvo::fuzz::Broken(text);
        Seed("fuzz_script", name, Store([&](CArchive& ar) { runner.Serialize(ar); }));
        // The runner is emptied before the variables go, as its compiled code was built against
        // them. The shared script variables are freed only after the loop, when no runner is left.
        runner.Clear();
        variables.DeleteAll();
    }
    korvo::fuzz::FreeScriptVariables();
}

void WindowPosSeeds()
{
    CComplexWindowPos pos;
    // Written before any field is changed, since the same object becomes the placed window below.
    Seed("fuzz_window_pos", "default", Store([&](CArchive& ar) { ar.WriteObject(&pos); }));
    pos.m_rect = {10, 20, 640, 480};
    pos.m_scroll = {5, 7};
    pos.m_zoom = 1.5f;
    pos.m_showState = CComplexWindowPos::showNormal;
    // The flag accompanies the rectangle set above. That rectangle is given by its edges and not
    // by its size: 10 to 640 and 20 to 480 make a window of 630 by 460.
    pos.m_flags = CComplexWindowPos::kRectValid;
    Seed("fuzz_window_pos", "placed", Store([&](CArchive& ar) { ar.WriteObject(&pos); }));
}

void ProcessModelSeeds()
{
    // Puts the version digits 337 and the selector in front of an object array. The selector
    // states what the array holds: 0 stations, 3 servers, 4 archiving settings. It has to agree
    // with the elements the caller added.
    auto seed = [](const char* name, BYTE selector, CObArray& array) {
        Bytes bytes{'3', '3', '7', selector};
        const Bytes body = Store([&](CArchive& ar) { ar.WriteObject(&array); });
        bytes.insert(bytes.end(), body.begin(), body.end());
        Seed("fuzz_process_model", name, bytes);
    };
    {
        CStation station;
        station.StationName = "Boiler";
        station.CompHome.Add("HOST1");
        // The block is told its station when it is made and is also added to the station's list
        // further down. Both directions of the link are set by hand, and the variables are tied to
        // their block in the same way.
        auto* dbs = new CDbs(&station);
        dbs->BufferName = "Block1";
        dbs->BufferSize = 16;
        auto* conf = new CPMakerConf(dbs);
        // The offset lies inside the block's buffer of 16 set above, so the station is consistent
        // in itself.
        conf->Offset = 2;
        conf->Sconst = "text";
        dbs->AddVariable(conf);
        auto* maker = new CPMaker(dbs);
        // The second variable gets an archiving part and a smoothing part while the first has
        // neither, so the one seed covers variables with and without these optional objects.
        maker->SetArchive(new CPMArchComplex);
        maker->SetSmooth(new CPMSmooth);
        dbs->AddVariable(maker);
        station.AddDbs(dbs);
        CObArray array;
        array.Add(&station);
        seed("station", 0, array);
    }
    {
        SysDescription description;
        CObArray array;
        array.Add(&description);
        seed("server", 3, array);
    }
    {
        CPMArchSimple simple;
        CPMArchComplex complex;
        CObArray array;
        array.Add(&simple);
        array.Add(&complex);
        seed("archiving", 4, array);
    }
}

void ArchiveRecordSeeds()
{
    // Version, form, description length, the description, then the records.
    auto seed = [](const char* name, BYTE form, BYTE type, BYTE valueType, const Bytes& records) {
        // A throwaway variable supplies the description that tells a reader how to interpret the
        // records. The gain 2 and offset 1 differ from each other, so a mix-up of the two fields
        // would change the values.
        CPMaker variable;
        variable.PMakerType = type;
        variable.Flags.ConstType = valueType;
        variable.Compk = 2.0f;
        variable.Compq = 1.0f;
        const Bytes description = Store([&](CArchive& ar) { variable.SerializeForArchive(ar, 107); });
        // The description's length goes out as two bytes, low byte first: 300 would be 0x2C, 0x01.
        // It marks where the records begin, so it has to be taken from the finished description.
        Bytes bytes{7, form, static_cast<BYTE>(description.size()),
                    static_cast<BYTE>(description.size() >> 8)};
        bytes.insert(bytes.end(), description.begin(), description.end());
        bytes.insert(bytes.end(), records.begin(), records.end());
        Seed("fuzz_archive_record", name, bytes);
    };
    // The form byte of the seed has to match how the writer was made. Its lowest bit is 0 for
    // plain and 1 for packed item numbers, and the rest is one less than the writer's argument: 16
    // gives 2 * 15 = 30, and 3 gives 1 | 2 * 2 = 5.
    CArchiveRecordWriter plain(16);
    for (WORD item : {1, 2})
    {
        plain.SetItemNumber(item);
        plain.WriteItemNumber();
        // The values are 0x12345678 and twice that, 0x2468ACF0. Every byte differs from its
        // neighbours, so a wrong byte order or a shift by one byte shows at once.
        plain.WriteBytes(0x12345678u * item, 4);
    }
    seed("plain_long", 2 * 15, 0x81, 0, plain.GetBuffer());
    CArchiveRecordWriter packed(3);
    // Item numbers in this writer have to fit its small width: 5 is 101 in binary and just needs
    // three bits. The 16 bits of the value therefore do not start on a byte boundary.
    packed.SetItemNumber(5);
    packed.WritePackedItemNumber();
    packed.WriteBits(0xABCD, 16);
    packed.SetItemNumber(0);
    packed.WritePackedItemNumber();
    packed.WriteBits(1, 1);
    seed("packed_word", 1 | 2 * 2, 2, 0, packed.GetBuffer());
    // The same record bytes as in plain_long, but the description now says value type 1 instead of
    // 0. Only the description decides how the four bytes of each value are understood.
    seed("float_value", 2 * 15, 0x81, 1, plain.GetBuffer());
}

void ProjectFileSeeds()
{
    const std::string folder = korvo::fuzz::Subfolder("project");
    {
        CKorvolibDoc doc;
        if (!doc.OnSaveDocument(SystemPath(folder + "/NEW.KPR")))
            korvo::fuzz::Broken("the project file could not be written");
    }
    Seed("fuzz_project_file", "new_project", FileBytes(folder + "/NEW.KPR"));
    {
        // Every registry with an entry, a group holding a tag, a module and a page: the type
        // letters the reader checks against each object's class and registry.
        CKorvolibDoc doc;
        CProjectContent& c = doc.Content();
        auto* tag = new CTypeObject("LEVEL", CTypeObject::kTag, 1);
        auto* math = new CConfMathObject;
        math->m_strName = "Control";
        math->m_strText = "LEVEL = 1;";
        auto* group = new CConfGroup;
        group->m_strName = "G";
        // The group refers to the same tag and module objects that are entered in their own
        // registries below. The file thus holds objects reached from two places, which a reader
        // must bring back as one object each.
        group->m_members.Add(tag);
        group->m_members.Add(math);
        c.m_registryT.SetAt("LEVEL", tag);
        c.m_registryE.SetAt("HIGH", new CTypeObject("HIGH", CTypeObject::kEvent, 2));
        c.m_registryM.SetAt("Control", math);
        c.m_registryG.SetAt("G", group);
        c.m_registryS.SetAt("Main", new CTypeObject("Main", CTypeObject::kScreen, 3));
        if (!doc.OnSaveDocument(SystemPath(folder + "/REGISTRIES.KPR")))
            korvo::fuzz::Broken("the project file with registries could not be written");
    }
    Seed("fuzz_project_file", "registries", FileBytes(folder + "/REGISTRIES.KPR"));

    // Stations, blocks, names and types repeat those of the small project in the data file target,
    // because loaded values have to find their variables there. Keep the two in step, or the
    // seed's values go nowhere.
    korvo::test::ProjectFake project;
    CDbs* block = project.AddStation("PLANT", "B1");
    korvo::test::ProjectFake::AddVariable(*block, "L", kValueLong, TRUE)->SetLong(-5);
    korvo::test::ProjectFake::AddVariable(*block, "F", kValueFloat, TRUE)->SetFloat(1.5f);
    CDbs* second = project.AddStation("LAB", "B2");
    korvo::test::ProjectFake::AddVariable(*second, "T", kValueText, TRUE)->SetValueText("open");
    // Added with FALSE where the others have TRUE, so it is not among the variables sent to the
    // control system. It belongs to the system description, while the data file seed is about the
    // other three values.
    korvo::test::ProjectFake::AddVariable(*second, "P", kValueLong, FALSE);
    project.servers.Add(new SysDescription);
    CSystemDescriptionFile::Write(SystemPath(folder + "/PLANT.KSF"), project.stations, project.servers,
                                  FALSE);
    Seed("fuzz_system_file", "two_stations", FileBytes(folder + "/PLANT.KSF"));
    // The report generator reads the same file with a reader of its own.
    Seed("fuzz_report_system_file", "two_stations", FileBytes(folder + "/PLANT.KSF"));
    if (!CDataFile::Save(project, SystemPath(folder + "/VALUES.KDF"), FALSE))
        korvo::fuzz::Broken("the data file could not be written");
    Seed("fuzz_data_file", "three_values", FileBytes(folder + "/VALUES.KDF"));

    CWorkLayout layout;
    layout.SetDefaults(2);
    // The data file's path is stored in the layout and also passed to Write as an argument of its
    // own, so both come from this one member.
    layout.m_dataFilePath = "\\project\\VALUES.KDF";
    CWorkstationRecords records;
    Seed("fuzz_layout_file", "default_layout",
         Store([&](CArchive& ar) { CWorkLayoutFile::Write(ar, layout, records, layout.m_dataFilePath); }));

    // Connects the calendar file's writer to the program's calendars. Store and Load are a matched
    // pair using the all-calendars mode; Adopt and Discard are empty because a save leaves no
    // loaded set to take over or drop.
    class Schedules : public ScheduleStore
    {
    public:
        void Store(CArchive& ar) override { SerializePMCalendars(ar, CCalendarDataFile::kStoreAll); }
        void Load(CArchive& ar) override { SerializePMCalendars(ar, CCalendarDataFile::kLoadAll); }
        void Adopt() override {}
        void Discard() override {}
    } schedules;
    if (!CCalendarDataFile::Save(SystemPath(folder + "/PLANT.KTD"), schedules))
        korvo::fuzz::Broken("the schedule file could not be written");
    Seed("fuzz_calendar_file", "empty_set", FileBytes(folder + "/PLANT.KTD"));
}

void LibraryFileSeeds()
{
    // One group with a button item that uses a font, and an absent font slot.
    CFontBitmapTables tables;
    // The default entries go in first, then the two fonts of this seed. A button stores only a
    // font's index, so the tables must be filled before any object refers to them.
    tables.AddDefaultFontAndBitmap();
    LOGFONT font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    const int used = tables.AddFont(font);
    std::strcpy(font.lfFaceName, "DejaVu Serif");
    // Adds a second font and marks its slot unused at once. The slot keeps its place in the table,
    // which gives the reader a gap among the fonts.
    tables.SetFontUsed(tables.AddFont(font), FALSE);
    CObArray libraries;
    auto* library = new COneLib;
    library->m_strName = "Pumps";
    auto* item = new COneItem;
    item->m_strName = "Pump";
    auto* button = new CSetValue;
    button->SetRect(RECT{0, 0, 40, 20});
    button->m_caption = "Start";
    button->m_nFont = static_cast<WORD>(used);
    item->AddObject(button);
    library->AddItem(item);
    libraries.Add(library);
    // Libraries and tables go into one stream: the button's font index has a meaning only together
    // with the table it was taken from.
    Seed("fuzz_library_file", "one_button",
         Store([&](CArchive& ar) { WriteGraphicLibrary(ar, libraries, tables); }));
    delete library;
    tables.DeleteAll();
}

// The application's tables for a writer of the slot header.
class CObjectApplicationLinkForSeeds : public CObjectApplicationLink
{
public:
    // Installs this object as the application link on top of the current links, so the other links
    // stay as they are. The tables are held by reference and must outlive this object.
    explicit CObjectApplicationLinkForSeeds(CFontBitmapTables& tables) : m_tables(tables)
    {
        GraphicObjectLinks links = GetGraphicObjectLinks();
        links.application = this;
        // The scope is built here and not in the initialiser list because it needs the changed
        // copy of the links. It is held in the object so that the link lasts as long as the object
        // does.
        m_scope.emplace(links);
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &m_tables; }
    // The drawing resources are null: pages are only stored while this link is in place, and
    // storing them needs the tables alone.
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

private:
    CFontBitmapTables& m_tables;
    std::optional<CScopedGraphicObjectLinks> m_scope;
};

// Two pages as the page list copies them: a template page with a value and a page with a
// button that uses a font of the tables.
void PageClipboardSeeds()
{
    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    LOGFONT font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    const int used = tables.AddFont(font);
    // The clipboard writer is given only the pages, so the tables reach it through this link. It
    // has to exist before the store below, and it is declared after the tables so that it is
    // destroyed before them.
    CObjectApplicationLinkForSeeds application(tables);
    CObArray pages;
    auto* templatePage = new COnePage;
    templatePage->m_strName = "Valve";
    templatePage->m_nFlags = COnePage::kTemplate;
    templatePage->m_params.Add("valve");
    // The count repeats the number of parameter names added above and has to be raised with them.
    templatePage->m_nParamCount = 1;
    auto* page = new COnePage;
    page->m_strName = "Overview";
    auto* item = new COneItem;
    item->m_strName = "Pump";
    auto* button = new CSetValue;
    button->SetRect(RECT{0, 0, 40, 20});
    button->m_caption = "Start";
    button->m_nFont = static_cast<WORD>(used);
    item->AddObject(button);
    page->AddItem(item);
    pages.Add(templatePage);
    pages.Add(page);
    Seed("fuzz_page_clipboard", "two_pages", Store([&](CArchive& ar) { StorePageClipboard(ar, pages); }));
    // The array does not own the pages, so they are deleted one by one, while the tables and the
    // link are still there.
    for (int i = 0; i < pages.GetSize(); ++i)
        delete pages[i];
    tables.DeleteAll();
}

void RegistrySeeds()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Fuzz\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        korvo::fuzz::Broken("no registry key");
    // Quotation marks within the text and a backslash at its end are the characters a text form of
    // the registry has to escape; the last one would otherwise swallow the closing quote.
    const char text[] = "a \"quoted\" text\\";
    const DWORD number = 0x1234;
    const BYTE binary[] = {0, 1, 0xFE, 0xFF};
    // The literal ends with a zero of its own and the compiler adds another, which makes the empty
    // string that closes a REG_MULTI_SZ list. sizeof counts both: 3 + 1 + 3 + 1 + 1 = 9 bytes.
    const char multi[] = "one\0two\0";
    RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    // An empty name addresses the key's default value. The sizes written as numbers include the
    // closing zero: 7 letters and 1 here, 6 and 1 for the expandable text below.
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8);
    RegSetValueEx(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegSetValueEx(key, "Binary", 0, REG_BINARY, binary, sizeof binary);
    RegSetValueEx(key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
    RegSetValueEx(key, "Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%HOME%"), 7);
    RegCloseKey(key);
    // The hive lies in the process's private folder, so the writes above do not reach the settings
    // of the user who runs the program. The key is closed before the file is read.
    Seed("fuzz_registry", "hive",
         FileBytes(korvo::fuzz::PrivateFolder() + "/registry/HKEY_CURRENT_USER.reg"));
}

void ProfileSeeds()
{
    WritePrivateProfileString("Settings", "Name", "Korvo", "seed.ini");
    WritePrivateProfileString("Settings", "Count", "-5", "seed.ini");
    WritePrivateProfileString("Other Section", "Path", "\\plant\\a.KPR", "seed.ini");
    Bytes bytes = FileBytes(korvo::fuzz::PrivateFolder() + "/registry/seed.ini");
    Seed("fuzz_profile", "written", bytes);
    // Holds what the profile writer would not produce: a comment, a key given twice, two sections
    // that differ only in case, a value in single quotes, a section without its bracket and a line
    // without an equals sign.
    const std::string handMade =
        "; comment\n[A]\nk = \"quoted value\" \nk=second\n[a]\nx='y'\n\n[B\nbroken\n";
    Seed("fuzz_profile", "hand_made", Bytes(handMade.begin(), handMade.end()));
}

void ResourceSeeds()
{
    std::vector<ResourceEntry> entries;
    // String resources are stored in blocks of 16, and block 1 starts at string 0. The list
    // therefore begins with an empty text for number 0, and "One" and "Two" get the numbers 1 and
    // 2. This entry must stay first, because strings_only takes entries[0].
    entries.push_back({ResourceKey::FromId(RESOURCE_STRING), ResourceKey::FromId(1), 0x409,
                       EncodeStringBlock({"", "One", "Two"})});
    DialogTemplate dialog;
    dialog.style = 0x80C80040; // pop-up, caption, system menu, set font
    dialog.cx = 120;
    dialog.cy = 60;
    dialog.caption = "Dialog";
    // A dialog template carries a font only if its style has the set-font bit (0x40), which is in
    // the style above. Without the bit, size and face name have no place in the encoded form.
    dialog.pointSize = 8;
    dialog.faceName = "MS Sans Serif";
    DialogItemTemplate ok;
    ok.id = 1;
    ok.className = "Button";
    ok.text = ResourceKey::FromName("OK");
    ok.cx = 40;
    ok.cy = 14;
    dialog.items.push_back(ok);
    entries.push_back({ResourceKey::FromId(RESOURCE_DIALOG), ResourceKey::FromName("DLG"), 0x409,
                       EncodeDialogTemplate(dialog)});
    MenuTemplate menu;
    MenuItemTemplate popup;
    popup.flags = MF_POPUP;
    popup.text = "&File";
    MenuItemTemplate open;
    open.id = 100;
    open.text = "&Open\tCtrl+O";
    // The item is copied into its parent, so it has to be complete before it is added; the same
    // holds for the popup and the menu. A change to the local variable afterwards would not reach
    // the resource.
    popup.items.push_back(open);
    menu.items.push_back(popup);
    entries.push_back(
        {ResourceKey::FromId(RESOURCE_MENU), ResourceKey::FromId(2), 0x409, EncodeMenuTemplate(menu)});
    // Ctrl+O sends command 100, the number of the Open item in the menu, and the table carries the
    // menu's resource number 2, the usual pairing of the two.
    entries.push_back({ResourceKey::FromId(RESOURCE_ACCELERATOR), ResourceKey::FromId(2), 0x409,
                       EncodeAcceleratorTable({{FVIRTKEY | FCONTROL, 'O', 100}})});
    VersionNode root;
    root.key = "VS_VERSION_INFO";
    // Only the signature is given; the remaining fields of the fixed block are zero. The block is
    // binary, while the child node below is marked as text, so both kinds of value occur in the
    // tree.
    root.value = EncodeFixedFileInfo(VS_FIXEDFILEINFO{VS_FFI_SIGNATURE});
    VersionNode text;
    text.key = "Name";
    text.isText = true;
    text.value = {'a', 'b'};
    root.children.push_back(text);
    Bytes version;
    EncodeVersionInfo(root, version);
    entries.push_back({ResourceKey::FromId(RESOURCE_VERSION), ResourceKey::FromId(1), 0x409, version});
    // A 2 x 2 bitmap of 24 bits, rows padded to 4 bytes.
    Bytes dib = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    // The bytes above are the start of a 40-byte bitmap header: its size, width 2, height 2, one
    // plane and 24 bits. Filling up with zeros sets the rest, which also means no compression.
    dib.resize(40, 0);
    // One row is two pixels of three bytes, blue first, so red and then green, plus two bytes of
    // padding: 8 bytes. Two rows after the header make 56 bytes in all.
    for (int i = 0; i < 2; ++i)
        dib.insert(dib.end(), {0, 0, 255, 0, 255, 0, 0, 0});
    entries.push_back({ResourceKey::FromId(RESOURCE_BITMAP), ResourceKey::FromId(3), 0x409, dib});
    Seed("fuzz_resource_file", "module", WriteResourceFile(entries));
    Seed("fuzz_resource_file", "strings_only", WriteResourceFile({entries[0]}));
}

void DockStateSeeds()
{
    CDockState state;
    state.m_sizeScreen = CSize(1024, 768);
    CControlBarInfo bar;
    bar.m_nBarID = 0xE800;
    bar.m_uDockBarID = 0xE81B;
    state.m_arrBarInfo.push_back(bar);
    // The same record is changed and added again. The list holds copies, so the first bar is
    // unaffected, while the second keeps the dock bar number it inherits and adds a floating
    // position.
    bar.m_nBarID = 0xE801;
    bar.m_bFloating = TRUE;
    bar.m_pointPos = CPoint(100, 200);
    state.m_arrBarInfo.push_back(bar);
    // The target looks at the lowest bit of the first byte: 0 makes it call Serialize on a layout
    // of its own, 1 makes it read an object with its class. The prefix has to match the way the
    // seed was stored.
    Seed("fuzz_dock_state", "member", Prefixed(0, Store([&](CArchive& ar) { state.Serialize(ar); })));
    Seed("fuzz_dock_state", "object", Prefixed(1, Store([&](CArchive& ar) { ar.WriteObject(&state); })));
}

void PrinterSeeds()
{
    using namespace korvo::ui;
    PrinterSetup setup;
    setup.printer = "Office printer";
    setup.formName = "A4";
    setup.output = "\\out\\page.pdf";
    // Takes over the block: its bytes are copied while it is locked, then it is unlocked and
    // freed. A handle passed in must not be used again.
    auto blockBytes = [](HGLOBAL block) {
        const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
        Bytes bytes(p, p + GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return bytes;
    };
    Seed("fuzz_printer_settings", "devmode", Prefixed(0, blockBytes(CreateDevModeBlock(setup))));
    Seed("fuzz_printer_settings", "devnames", Prefixed(1, blockBytes(CreateDevNamesBlock(setup))));
}
} // namespace

// Calls as the proxies write them: interface index, method, arguments.
void ComMessageSeeds()
{
    std::size_t count = 0;
    // The target looks its interfaces up in this same table, taking the first byte modulo the
    // count. An index below the count selects itself, so the seeds stay valid as long as the table
    // keeps its order; after a change to it they must be written anew.
    const korvo::com::InterfaceMarshaller* const* marshallers =
        korvo::com::BuiltInInterfaceMarshallers(count);
    auto index = [&](REFIID iid) {
        for (std::size_t i = 0; i < count; ++i)
        {
            if (marshallers[i]->iid == iid)
                return static_cast<BYTE>(i);
        }
        korvo::fuzz::Broken("an interface the layer does not carry");
    };
    // The method number counts from the first method after those of IUnknown: Advise, the third of
    // IConnectionPoint, is 2. The index is looked up from the interface's identifier, so a seed
    // cannot name one the table lacks.
    auto seed = [&](const char* name, REFIID iid, BYTE method, korvo::com::WireWriter& out) {
        Bytes bytes{index(iid), method};
        bytes.insert(bytes.end(), out.Bytes().begin(), out.Bytes().end());
        Seed("fuzz_com_message", name, bytes);
    };
    {
        // IOPCSyncIO::Write of two numbers and a string.
        korvo::com::WireWriter out;
        out.U32(3);
        const OPCHANDLE handles[3] = {1, 2, 3};
        // A pointer argument is preceded by a mark telling whether it was null, and only that mark
        // is written here. Elsewhere the address of the writer itself serves as a pointer that is
        // not null.
        out.Present(handles);
        out.Raw(handles, sizeof handles);
        VARIANT values[3];
        for (auto& v : values)
            VariantInit(&v);
        values[0].vt = VT_R8;
        values[0].dblVal = 1.5;
        values[1].vt = VT_I4;
        values[1].lVal = -3;
        values[2].vt = VT_BSTR;
        values[2].bstrVal = SysAllocString(u"Kessel");
        out.Present(values);
        for (const auto& v : values)
            out.Variant(v);
        // Only the string owns memory, so it is the only value to clear, and only after it has
        // been written.
        VariantClear(&values[2]);
        // The address for the error list is an output of the call: the message says that the
        // caller gave one but carries no content for it.
        out.Present(handles);
        seed("sync-write", IID_IOPCSyncIO, 1, out);
    }
    {
        // IOPCItemMgt::AddItems of one item with a blob.
        korvo::com::WireWriter out;
        out.U32(1);
        out.Present(&out);
        // The fields follow in the order of an OPCITEMDEF: an empty access path, the item's name,
        // the active flag, the client's handle 7, the blob with its length, the requested type and
        // the reserved word.
        out.WideString(u"");
        out.WideString(u"Boiler.Temp");
        out.I32(TRUE);
        out.U32(7);
        const BYTE blob[2] = {1, 2};
        out.Blob(blob, 2);
        out.U16(VT_R4);
        out.U16(0);
        out.I32(FALSE);
        out.U8(3);
        seed("add-items", IID_IOPCItemMgt, 0, out);
    }
    {
        // IAdviseSink::OnDataChange with a global block.
        korvo::com::WireWriter out;
        out.Present(&out);
        // The format description comes first: a clipboard format from the range of registered
        // ones, no target device, aspect 1, index -1 and the global memory medium. The medium
        // itself follows, with a length of 4 that must equal the raw bytes after it.
        out.U16(0xC001);
        out.Present(nullptr);
        out.U32(1);
        out.I32(-1);
        out.U32(1);
        out.Present(&out);
        out.U32(1);
        out.Present(&out);
        out.U32(4);
        out.Raw("data", 4);
        seed("data-change", IID_IAdviseSink, 0, out);
    }
    {
        // IConnectionPoint::Advise naming a reference of the table.
        korvo::com::WireWriter out;
        // The interface pointer travels as a position in the message's reference table. The target
        // supplies a table of two, so 0 names an entry that exists; taking it then fails there as
        // an unreachable owner would.
        out.U32(0);
        out.Present(&out);
        seed("advise", IID_IConnectionPoint, 2, out);
    }
}

// The station sheet's clipboard items as its copy commands write them: a station with a block of
// two variables, the block alone and a variable alone; the first byte chooses the format.
void StationClipboardSeeds()
{
    CStation station;
    station.StationName = "Boiler";
    station.CompHome.Add("HOST1");
    auto* dbs = new CDbs(&station);
    dbs->BufferName = "Block1";
    dbs->BufferSize = 16;
    auto* conf = new CPMakerConf(dbs);
    conf->SetText(kPMakerName, "Temp");
    conf->Offset = 2;
    dbs->AddVariable(conf);
    auto* maker = new CPMaker(dbs);
    maker->SetText(kPMakerName, "Level");
    maker->SetArchive(new CPMArchComplex);
    maker->SetSmooth(new CPMSmooth);
    dbs->AddVariable(maker);
    station.AddDbs(dbs);
    // One tree serves all three seeds, so the block and the variable written alone are the very
    // ones contained in the station.
    Seed("fuzz_station_clipboard", "station", Prefixed(0, WriteStationClipboardItem(station)));
    Seed("fuzz_station_clipboard", "block", Prefixed(1, WriteStationClipboardItem(*dbs)));
    // The casts hand the variable over as the CObject of its CPMakerConf part, which fixes both
    // the base that is used and the writer's overload.
    Seed("fuzz_station_clipboard", "variable",
         Prefixed(2, WriteStationClipboardItem(static_cast<CObject&>(static_cast<CPMakerConf&>(*maker)))));
}

// Day archive files written by the run's own day file: part 3 of 2024-01-31 with a counter, a
// smoothed float level and a scaled device word, one with plain passes and one with invalid
// values, an operator text and a time mark. The report generator reads the same files.
void DayFileSeeds()
{
    // 14:00 UTC on 2024-01-31, the same start the day file target uses for its part. With another
    // value the records would fall outside the range that target asks the retrieval for.
    constexpr LONGLONG kPartStart = 1706709600;
    // The least a day file asks of its project: two paths, no page list and no current recipe.
    // WritePageList is empty in keeping with the option above it, which says there is no list.
    class Document : public DayFileDocument
    {
    public:
        CString GetProjectPath() const override { return "\\plant\\Line.KPR"; }
        BOOL GetPageListOption() const override { return FALSE; }
        void WritePageList(CArchive&) const override {}
        CString GetDataFilePath() const override { return "\\plant\\Line.KDF"; }
        BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
    } document;
    // Makes a variable ready to be archived. The archiving part is attached before PrepareForRun,
    // and the quality is set to good afterwards, so values recorded from it count as valid from
    // the first pass.
    auto variable = [](const char* name, BYTE type) {
        auto v = std::make_unique<CPMaker>();
        v->SetText(kPMakerName, name);
        v->PMakerType = type;
        v->Flags.Store = 1;
        v->SetArchive(new CPMArchSimple);
        v->PrepareForRun(FALSE, {});
        v->SetStoredQuality(CPMaker::kQualityGood);
        return v;
    };
    const std::string folder = korvo::fuzz::Subfolder("dayfiles");
    for (const bool eventful : {false, true})
    {
        // Names and type numbers match the live variables of the day file target, so its replay
        // can find them. The scaling differs on purpose of the check there: Level has gain 2 here
        // and 7 there, and the live gain must survive the replay.
        std::unique_ptr<CPMaker> counter = variable("Counter", 0x81);
        std::unique_ptr<CPMaker> level = variable("Level", 2);
        level->Flags.ConstType = kValueFloat;
        level->Flags.SmoothType = 3;
        level->SetSmooth(new CPMSmooth);
        level->Compk = 2.0f;
        std::unique_ptr<CPMaker> speed = variable("Speed", 4);
        speed->Flags.Compute = 1;
        speed->Compk = 0.5f;
        const std::string name = eventful ? "eventful" : "values";
        const std::string path = folder + "/" + name;
        {
            CDayFile file;
            DayFileRunOptions options;
            options.dayFile = TRUE;
            // The day file takes its times from the current cycle time, so that is set before the
            // run starts. From here on it only moves forward: 100 at the start, 160, 200, 240 and
            // 280 for the passes, 400 at the end.
            SetCurrentCycleTime(static_cast<LONG>(kPartStart + 100));
            file.StartRun(options, ArchiveRecordOptions{}, &document, nullptr);
            file.BuildArchiveLists({counter.get(), level.get(), speed.get()}, {}, 0);
            file.SetShift(SystemPath(path), kPartStart, kPartStart + 6 * 3600, kPartStart + 6 * 3600);
            if (!file.StartDayFile(TRUE))
                korvo::fuzz::Broken("the day file could not be written");
            for (int pass = 0; pass < 4; ++pass)
            {
                SetCurrentCycleTime(static_cast<LONG>(kPartStart + 160 + 40 * pass));
                // Brings the file's time base up to the cycle time just set, before the pass
                // records anything; otherwise the values would be filed under the time of the pass
                // before.
                file.UpdateDayFileTimeBase();
                counter->SetLong(10 * pass);
                // The smoothed variable gets its value through the output of its smoothing part,
                // not through the variable as the other two do: 1.5, 2.5, 3.5 and 4.5 over the
                // four passes.
                level->GetSmooth()->m_output = 1.5f + pass;
                speed->SetLong(150 + pass);
                file.BeginChangeBlock();
                file.RecordValue(*counter, FALSE, FALSE, 0, FALSE, TRUE);
                file.RecordValue(*level, FALSE, FALSE, 0, FALSE, TRUE);
                if (eventful && pass == 2)
                {
                    // In the third pass the eventful file marks the speed as invalid and closes
                    // that run at once, so the fourth pass records a valid value again.
                    file.RecordInvalid(*speed);
                    file.EndInvalidRun();
                }
                else
                    file.RecordValue(*speed, FALSE, FALSE, 0, FALSE, TRUE);
                file.EndChangeBlock();
                // The operator text and the time mark are written after the change block has been
                // closed, so they stand between the blocks of two passes.
                if (eventful && pass == 1)
                {
                    file.WriteOperatorText("valve opened by hand");
                    file.WriteTimeMark();
                }
            }
            SetCurrentCycleTime(static_cast<LONG>(kPartStart + 400));
            file.UpdateDayFileTimeBase();
            file.StopRun();
        }
        // The file is read only after the block above has stopped the run and destroyed the day
        // file object.
        const Bytes bytes = FileBytes(path);
        Seed("fuzz_day_file", name.c_str(), bytes);
        Seed("fuzz_report_day_file", name.c_str(), bytes);
    }
}

// The instance channel's messages as a second start formats them.
void InstanceMessageSeeds()
{
    const InstanceRequest requests[] = {
        {InstanceRequest::Verb::activate, ""},
        {InstanceRequest::Verb::open, "/home/plant/Demo.KPR"},
        {InstanceRequest::Verb::execute, "[find(\"Level\")]"},
    };
    // Runs parallel to the requests above: the loop uses one index for both, so a new request
    // needs a name at the same place.
    const char* names[] = {"activate", "open", "execute"};
    for (std::size_t i = 0; i < std::size(requests); ++i)
    {
        const CString message = FormatInstanceRequest(requests[i]);
        const char* text = message.GetString();
        // Takes the length from the message, so the closing zero is not part of the seed.
        Seed("fuzz_instance_message", names[i], Bytes(text, text + message.GetLength()));
    }
}

// The report generator's command lines as the report print sheet and the automatic printing
// write them, one token a line, the day file folder written as "@".
void ReportCommandSeeds()
{
    auto seed = [](const char* name, const std::vector<CString>& argv) {
        std::string text;
        // Starts at 1 because the first element is the program itself, not an argument. The
        // newline is put between tokens only, so the text does not end with one.
        for (std::size_t i = 1; i < argv.size(); ++i)
        {
            if (i > 1)
                text += '\n';
            std::string token = argv[i].GetString();
            const std::string folder = "/fuzz/archive";
            // Replaces every occurrence, searching again from the start each time; this ends
            // because "@" does not contain the folder. "/fuzz/archive/x" becomes "@/x". The search
            // uses slashes although the folder is handed in with backslashes, since it looks at
            // the finished command line.
            for (std::size_t at = token.find(folder); at != std::string::npos; at = token.find(folder))
                token.replace(at, folder.size(), "@");
            text += token;
        }
        Seed("fuzz_report_command", name, Bytes(text.begin(), text.end()));
    };
    std::vector<CString> argv;
    if (!BuildAutomaticReportCommand("\\fuzz\\archive", 2024, 1, 31, 3, "\\plant", "Demo.KRP", 1, argv))
        korvo::fuzz::Broken("the automatic printing's command line could not be written");
    seed("automatic", argv);
    ReportSheetChoice range;
    range.database = FALSE;
    range.dataFolder = "\\fuzz\\archive";
    range.document = "\\plant\\Demo.KRP";
    range.type = 2;
    // The range runs from 14:10 to 15:10 UTC on 2024-01-31, well inside the third part of that
    // day.
    range.from = 1706709600 + 600;
    range.to = range.from + 3600;
    range.shift = 2;
    // The vector is used for all three commands and emptied between them, so no argument of one
    // can end up in the next seed.
    argv.clear();
    if (!BuildReportSheetCommand(range, argv))
        korvo::fuzz::Broken("the sheet's command line could not be written");
    seed("day_file_range", argv);
    ReportSheetChoice database;
    database.document = "\\plant\\Demo.KRP";
    database.type = 3;
    database.from = 1706709600;
    database.to = database.from + 7200;
    argv.clear();
    if (!BuildReportSheetCommand(database, argv))
        korvo::fuzz::Broken("the sheet's command line could not be written");
    seed("database", argv);
}

// What a DDE client writes to a service's socket: the connect to "FuzzSvc" and "Topic", then
// a request, a poke, an execute, an advise link started, acknowledged and stopped, and the end.
void DdeConversationSeeds()
{
    using namespace korvo::dde;
    // A format is named either by its number or, with number 0, by its text. The target's service
    // gives data only for number 1, so the request and the advise link use that, while the poke,
    // which it takes in any format, uses the named one.
    const WireFormat text{1, ""};
    const WireFormat named{0, "Korvo Value"};
    // Appends a finished frame to a stream. The bytes belong to the writer, so they are copied
    // here; each frame has a writer of its own.
    auto frame = [](Bytes& out, FrameWriter& writer) {
        const std::vector<BYTE>& bytes = writer.Finish();
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    Bytes connect;
    {
        FrameWriter writer(Kind::Connect);
        // The version comes before the names. The service name and the topic must be those the
        // target registers, as its callback refuses a connect to another topic.
        writer.Byte(kProtocolVersion);
        writer.Name("FuzzSvc");
        writer.Name("Topic");
        frame(connect, writer);
    }
    Seed("fuzz_dde_conversation", "connect", connect);
    // Begins with the connect frame, because transactions need a conversation to belong to. Each
    // transaction carries its own number, 1 to 3 here and 4 and 5 in the advise seed.
    Bytes transactions = connect;
    {
        FrameWriter writer(Kind::Request);
        writer.Dword(1);
        writer.Format(text);
        writer.Name("Level");
        frame(transactions, writer);
    }
    {
        FrameWriter writer(Kind::Poke);
        writer.Dword(2);
        writer.Format(named);
        writer.Name("SetPoint");
        // The length 4 counts the closing zero after the three characters; the execute command
        // below is counted the same way, 7 + 1 = 8.
        writer.Data(reinterpret_cast<const BYTE*>("7.5"), 4);
        frame(transactions, writer);
    }
    {
        FrameWriter writer(Kind::Execute);
        writer.Dword(3);
        writer.Data(reinterpret_cast<const BYTE*>("[run()]"), 8);
        frame(transactions, writer);
    }
    Seed("fuzz_dde_conversation", "transactions", transactions);
    Bytes advise = connect;
    {
        FrameWriter writer(Kind::AdvStart);
        writer.Dword(4);
        writer.Format(text);
        writer.Name("Level");
        writer.Byte(0);
        frame(advise, writer);
    }
    {
        FrameWriter writer(Kind::AdvAck);
        writer.Format(text);
        writer.Name("Level");
        // 0x8000 is DDE_FACK, the positive acknowledgement. This frame has no transaction number:
        // format and item name identify the link.
        writer.Word(0x8000);
        frame(advise, writer);
    }
    {
        FrameWriter writer(Kind::AdvStop);
        writer.Dword(5);
        writer.Format(text);
        writer.Name("Level");
        frame(advise, writer);
    }
    {
        // Ends the conversation in order and carries no data. The other two seeds leave it out, so
        // they end with the peer just ceasing to write.
        FrameWriter writer(Kind::Terminate);
        frame(advise, writer);
    }
    Seed("fuzz_dde_conversation", "advise", advise);
}

// The shift calendar and the week templates as an installation's set-up writes them: the
// default week, and a calendar of 2025 made from it; the first byte chooses the file.
void ShiftCalendarSeeds()
{
    const std::string folder = korvo::fuzz::Subfolder("shifts");
    const std::string calendar = folder + "/" + kShiftCalendarFileName;
    const std::string week = folder + "/" + kShiftTemplateFileName;
    // Both files come from the same default week, one spread over the year 2025 and one as the
    // template. The second file is written only if the first succeeded, and either failure stops
    // the program.
    if (!WriteShiftCalendarFile(SystemPath(calendar), MakeShiftCalendar(2025, GetDefaultShiftWeek())) ||
        !WriteShiftTemplateFile(SystemPath(week), GetDefaultShiftWeek()))
        korvo::fuzz::Broken("the shift files could not be written");
    Seed("fuzz_shift_calendar", "calendar", Prefixed(0, FileBytes(calendar)));
    Seed("fuzz_shift_calendar", "templates", Prefixed(1, FileBytes(week)));
}

// The archive writer's backup files as a writer leaves them when the store refuses every
// write: values with their time marks, asynchronous values and events, each file after its
// 16-bit length in the writer's order of the files (length 0: none).
void ArchiveBackupSeeds()
{
    const std::string folder = korvo::fuzz::Subfolder("archback");
    // These are the settings of the whole process, not a copy, and they are not put back
    // afterwards. The writer finds its folder, its options and the two value counts here, so they
    // are set before it is made.
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveFolder = SystemPath(folder);
    frame.m_archiveRunOptions = kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
    frame.m_archivedValueCount = 10;
    frame.m_archivedAsyncCount = 10;
    constexpr LONGLONG kSeconds = 1710074096;
    SetCycleTimeMilliseconds(kSeconds * 1000);
    // Builds one archive record. The number serves as an offset in seconds and as the source of
    // the value: 12 gives a time 12 seconds later and the value 18. A time mark carries number 0,
    // and only the kinds up to the time mark carry the computer's number 7.
    auto record = [&](WORD type, LONG number) {
        Bytes bytes(ArchiveRecord::kSize);
        ArchiveValueFields fields;
        fields.type = type;
        fields.seconds = kSeconds + number;
        fields.ordinal = type == ArchiveRecord::kAsyncValues ? 0 : 1;
        fields.name = type == ArchiveRecord::kTimeMark ? "" : ("V" + std::to_string(number)).c_str();
        fields.number = type == ArchiveRecord::kTimeMark ? 0 : number;
        fields.value = 1.5 * number;
        fields.valid = TRUE;
        fields.computerId = type <= ArchiveRecord::kTimeMark ? 7 : 0;
        if (!BuildArchiveValueRecord(bytes.data(), fields, {}))
            korvo::fuzz::Broken("an archive record could not be built");
        return bytes;
    };
    auto script = std::make_shared<korvo::test::ArchiveStoreScript>();
    // Each kind of write is set to fail, so what is queued ends up in the backup files this seed
    // is made of.
    for (bool& fails : script->writeFails)
        fails = true;
    {
        // The test stores are in place before the writer is made and, being declared first, are
        // removed only after it is destroyed. The writer thus does not meet a real database.
        korvo::test::ScopedArchiveTestStores stores{script};
        ArchiveSettings settings;
        settings.ArchiveAsyncValues = TRUE;
        settings.ArchiveEvents = TRUE;
        settings.DataSourceName = "ARCHDB";
        settings.BackupValues = settings.BackupAsyncValues = settings.BackupEvents = TRUE;
        // Starts as a failure, so a writer that reports nothing is not taken for one that works.
        HRESULT created = E_FAIL;
        // With the rounds left to the caller, the queue is worked off by the ProcessQueue calls
        // below. The content of the files then does not depend on the timing of another thread.
        CArchiveWriter writer(settings, &created, CArchiveWriter::Rounds::caller);
        if (created != S_OK)
            korvo::fuzz::Broken("no archive writer");
        writer.ConnectStore();
        for (LONG pass = 0; pass < 2; ++pass)
        {
            Bytes values;
            for (LONG number = 1; number <= 3; ++number)
            {
                // The three records are laid end to end, and the count 3 passed with them must
                // equal the number appended. The passes use the numbers 1 to 3 and 11 to 13, so
                // the second repeats none of the first.
                const Bytes one = record(ArchiveRecord::kValueBlock, number + 10 * pass);
                values.insert(values.end(), one.begin(), one.end());
            }
            writer.QueueValues(values.data(), 3, ArchiveRecord::kValueTables, FALSE);
            const Bytes mark = record(ArchiveRecord::kTimeMark, pass);
            writer.QueueTimeMark(mark.data(), 1, ArchiveRecord::kTimeMarkTable, FALSE);
            const Bytes async = record(ArchiveRecord::kAsyncValues, 20 + pass);
            writer.QueueAsyncValues(async.data(), 1, ArchiveRecord::kAsyncValueTable, FALSE);
            std::vector<BYTE> events;
            ArchiveEventFields event;
            event.loggedSeconds = event.raisedSeconds = kSeconds + pass;
            event.identifier = 30 + pass;
            event.name = "LevelHigh";
            event.text = "level above its limit";
            AppendArchiveEventEntry(events, event);
            // Events have texts of varying length, so they are passed by their size in bytes,
            // where the other kinds are passed by the number of records.
            writer.QueueEvents(events.data(), static_cast<DWORD>(events.size()), FALSE);
            writer.ProcessQueue();
        }
    }
    Bytes seed;
    for (int file = 0; file < CArchiveWriter::kBackupFileCount; ++file)
    {
        // The first character of the stored name is skipped because the folder and a slash are put
        // in front of it here. The files are read after the block above has ended and with it the
        // writer.
        const Bytes bytes = FileBytes(folder + "/" + (CArchiveWriter::kBackupFileNames[file] + 1));
        // Low byte first: a file of 300 bytes gets 0x2C, 0x01. The length has two bytes only, so
        // each file must stay below 65536 bytes, which two passes of a few records do.
        seed.push_back(static_cast<BYTE>(bytes.size()));
        seed.push_back(static_cast<BYTE>(bytes.size() >> 8));
        seed.insert(seed.end(), bytes.begin(), bytes.end());
    }
    Seed("fuzz_archive_backup", "every_kind", seed);
}

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The exchange tables as the export writes them into a SQLite data source: a station of two
// connection variants with a block of variables of each value type and an empty block, and two
// event definitions; the first byte chooses the kind (0 stations, 1 events).
void ExchangeTableSeeds()
{
    // The driver libraries are loaded beforehand and kept for the life of the process. The result
    // is not looked at, because the names are alternatives; if none serves, the export below
    // reports it.
    for (const char* library :
         {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"})
        ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
    const std::string file = korvo::fuzz::Subfolder("exchange") + "/exchange.db";
    const CString connect = CString("Driver=SQLite3;Database=") + file.c_str() + ";";
    // The export's progress is not shown.
    struct Quiet : ExpImpProgress
    {
        void Begin(int) override {}
        void Step() override {}
        void End() override {}
    } quiet;

    CStation station;
    station.StationName = "ST1";
    station.CompHome.Add("PC1");
    auto* description = new SysDescription;
    description->SetKind(SysDescription::kDdeServer);
    description->SetName("Valdex");
    // Two variants are set, and only index 1, the second, is given a name, so the export meets a
    // named and an unnamed one.
    description->SetVariantCount(2);
    description->SetVariantText(SysDescription::kVariantName, 1, "backup");
    station.SetDescription(description);
    auto* block = new CDbs;
    block->BufferName = "B1";
    station.AddDbs(block);
    auto* empty = new CDbs;
    empty->BufferName = "B2";
    station.AddDbs(empty);
    // The exporter gets the tree as a flat list in the order of the sheet: the station, a block,
    // that block's variables, then the next block. The empty block is therefore added only after
    // the loop; placed earlier it would stand between the first block and its variables.
    CObArray tree;
    tree.Add(&station);
    tree.Add(block);
    const struct
    {
        const char* name;
        int type;
    } variables[] = {{"LEVEL", kValueLong}, {"FLOW", kValueFloat}, {"STATE", kValueText}};
    for (const auto& v : variables)
    {
        auto* variable = new CPMakerConf(block);
        variable->SetText(kPMakerName, v.name);
        variable->ChangeValueType(v.type);
        variable->Offset = 4;
        // Comes last, after type and offset, so that it works on the final settings of the
        // variable.
        variable->MakeConsistent();
        block->AddVariable(variable);
        tree.Add(variable);
    }
    tree.Add(empty);
    {
        // The second argument is 0 for an export, where the import in the target passes 1. The
        // table name is also the one the target reads.
        CExpImp out(kExpImpStations, 0, 0);
        out.m_connect = connect;
        out.m_table = "EXCHANGE";
        out.m_progress = &quiet;
        if (!out.Export(tree))
            korvo::fuzz::Broken("the station tree could not be exported");
        out.Close();
    }
    Seed("fuzz_exchange_table", "station_tree",
         Prefixed(0, TextBytes(korvo::fuzz::DumpSqliteTable(file, "EXCHANGE"))));
    // The events are exported under the same table name, so the database is removed first and the
    // second table starts in an empty file. The first has already been turned into text by then.
    std::remove(file.c_str());

    CObArray events;
    CErrorMessage high;
    high.SetText(CErrorMessage::kTextKey, "HIGH");
    high.SetText(CErrorMessage::kTextMessage, "level high");
    high.SetText(CErrorMessage::kTextName, "LEVEL");
    // The value type occupies some bits of the flags: they are cleared first, then set, which
    // leaves the other flags at their defaults. It is done before the limits, which are set with
    // the matching type, whole numbers here and floats in the second definition.
    high.m_flags = static_cast<BYTE>((high.m_flags & ~CErrorMessage::kFlagValueType) | kValueLong);
    high.m_rangeLow.SetLong(10);
    high.m_rangeHigh.SetLong(90);
    events.Add(&high);
    CErrorMessage flow;
    flow.SetText(CErrorMessage::kTextKey, "FLOW");
    flow.m_flags = static_cast<BYTE>((flow.m_flags & ~CErrorMessage::kFlagValueType) | kValueFloat);
    flow.m_rangeLow.SetFloat(0.5f);
    flow.m_rangeHigh.SetFloat(2.5f);
    events.Add(&flow);
    {
        CExpImp out(kExpImpEvents, 0, 0);
        out.m_connect = connect;
        out.m_table = "EXCHANGE";
        out.m_progress = &quiet;
        if (!out.Export(events))
            korvo::fuzz::Broken("the event definitions could not be exported");
        out.Close();
    }
    Seed("fuzz_exchange_table", "events",
         Prefixed(1, TextBytes(korvo::fuzz::DumpSqliteTable(file, "EXCHANGE"))));
}

// The project database with a small saved project: the file's first page (the whole file, some
// 340 KB, would make every input of the target as long), its rows (every table, which replaces
// each with what it holds: the same project) and no rows (the file as saved).
void RepositorySeeds()
{
    korvo::fuzz::PrepareRepository(korvo::fuzz::Subfolder("confdb"));
    if (!korvo::fuzz::SaveRepositoryProject())
        korvo::fuzz::Broken("the project could not be saved into the database");
    const std::string file = korvo::fuzz::RepositoryFile();
    Bytes firstPage = FileBytes(file);
    // Cuts the file to 4096 bytes; the minimum keeps a smaller file from being filled up with
    // zeros.
    firstPage.resize(std::min<std::size_t>(firstPage.size(), 4096));
    Seed("fuzz_repository", "database_first_page", firstPage);
    Seed("fuzz_repository", "all_rows", TextBytes(korvo::fuzz::DumpSqliteRows(file)));
    Seed("fuzz_repository", "no_rows", TextBytes("\n"));
}

// Report documents as the report launcher reads them: the header, the fixed part, from 232 a
// title, then the report names and their kinds; one with the header of the day's first shift
// file (a first byte 1, the file's length and bytes before the document).
void ReportLauncherSeeds()
{
    auto document = [](int version, std::vector<const char*> names, std::vector<WORD> words) {
        return Store([&](CArchive& ar) {
            char header[7] = {};
            // Six characters and the closing zero fill the buffer exactly: version 323 gives
            // KRP323. The whole buffer is written, zero included.
            std::snprintf(header, sizeof header, "KRP%03d", version);
            ar.Write(header, sizeof header);
            // The size of the fixed part depends on the version: 274 bytes for 231, 548 for 323.
            // The parentheses matter, as braces would make a vector of two bytes.
            const Bytes fixed(version < 250 ? 274 : 548, 0);
            ar.Write(fixed.data(), static_cast<UINT>(fixed.size()));
            if (version >= 232)
                ar << CString("Reports of the plant");
            CStringArray nameArray;
            for (const char* name : names)
                nameArray.Add(name);
            CWordArray wordArray;
            for (WORD word : words)
                wordArray.Add(word);
            // Both arrays go out as objects with their class. They belong together by position, so
            // each call passes as many kinds as names.
            ar.WriteObject(&nameArray);
            ar.WriteObject(&wordArray);
        });
    };
    Seed("fuzz_report_launcher", "document_323",
         Prefixed(0, document(323, {"Shift", "Day", "alarm"}, {1, 1, 0})));
    Seed("fuzz_report_launcher", "document_231", Prefixed(0, document(231, {"Week"}, {1})));
    Bytes day = {'K', 'A', 'F', '1', '0', '7', 0};
    // 06:00 to 14:00 of a day, in calendar seconds.
    for (DWORD value : {DWORD{1706680800}, DWORD{1706709600}})
        for (int i = 0; i < 4; ++i)
            day.push_back(static_cast<BYTE>(value >> (8 * i)));
    day.resize(64, 0);
    // The header is filled up to 64 bytes, and the length field holds 64 and 0, low byte first.
    // The constant high byte is right only while the header stays below 256 bytes.
    Bytes withDay = {1, static_cast<BYTE>(day.size()), 0};
    withDay.insert(withDay.end(), day.begin(), day.end());
    const Bytes doc = document(323, {"Shift"}, {1});
    withDay.insert(withDay.end(), doc.begin(), doc.end());
    Seed("fuzz_report_launcher", "document_with_shift", withDay);
}

// Scripts of the browser's server: all of one answer's byte (numbers are taken from the end of
// the input, texts from its start), and a mixed one.
void BrowserNodeSeeds()
{
    Seed("fuzz_browser_nodes", "data_access", Bytes(256, 0x02));
    Seed("fuzz_browser_nodes", "historian", Prefixed(0, Bytes(256, 0x03)));
    Bytes mixed;
    for (int i = 0; i < 512; ++i)
        mixed.push_back(static_cast<BYTE>((i * 37 + 11) & 0xFF));
    Seed("fuzz_browser_nodes", "mixed", mixed);
}

// Run this program before the seed programs of the library manager and the report generator, which
// pick up the settings seed written here. A wrong number of arguments ends with code 2 before
// anything is written.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: fuzz_seeds <corpus folder>\n", stderr);
        return 2;
    }
    g_corpus = argv[1];
    // Comes before every seed function, as they work in the private folders of the process; the
    // application is set up next, before any of the program's classes are used.
    korvo::fuzz::PrepareProcess();
    if (!AfxWinInit(argc, argv))
        korvo::fuzz::Broken("the application could not be set up");
    ArchiveSeeds();
    PigStringSeeds();
    CofSeeds();
    ReceiptSeeds();
    ScriptSeeds();
    WindowPosSeeds();
    ProcessModelSeeds();
    ArchiveRecordSeeds();
    ProjectFileSeeds();
    // The screen classes are registered before the library and page seeds, which are the ones that
    // store items and pages of those classes.
    RegisterScreenClasses();
    LibraryFileSeeds();
    PageClipboardSeeds();
    RegistrySeeds();
    ProfileSeeds();
    ResourceSeeds();
    DockStateSeeds();
    PrinterSeeds();
    ComMessageSeeds();
    StationClipboardSeeds();
    DayFileSeeds();
    InstanceMessageSeeds();
    ReportCommandSeeds();
    DdeConversationSeeds();
    ShiftCalendarSeeds();
    ArchiveBackupSeeds();
    ExchangeTableSeeds();
    RepositorySeeds();
    ReportLauncherSeeds();
    BrowserNodeSeeds();
    return 0;
}
