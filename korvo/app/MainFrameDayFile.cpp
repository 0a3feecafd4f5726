// The main window's day archive file: the recorder the run cycle calls, installed while the
// frame lives, with what it needs of the open project, the folders and the settings file.
#include "korvo/app/MainFrame.h"

#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/ArchTextDlg.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <typeinfo>

namespace
{
// What the shift-start block reads of the project being run and of the frame's settings.
class CRunDocumentForDayFile : public DayFileDocument
{
public:
    CRunDocumentForDayFile(CMainFrame& frame, std::function<CKorvolibDoc*()> document)
        : m_frame(frame), m_document(std::move(document))
    {}

    CString GetProjectPath() const override
    {
        const CKorvolibDoc* document = m_document();
        return document ? document->GetPathName() : CString();
    }
    // The option sheet's "page list in the header" switch.
    BOOL GetPageListOption() const override { return m_frame.m_dayArchiveOption != 0 && m_document(); }
    void WritePageList(CArchive& ar) const override
    {
        if (CKorvolibDoc* document = m_document())
            ar << static_cast<CObject*>(&document->Content().m_pages);
    }
    CString GetDataFilePath() const override
    {
        const CKorvolibDoc* document = m_document();
        return document ? document->Content().m_dataFilePath : CString();
    }
    // Recipes are the document's while projects are chosen through the recipe lists rather
    // than the file dialogs.
    BOOL GetCurrentRecipe(CString& recipe, CString& variant) const override
    {
        if (m_frame.m_projectSource != 0)
            return FALSE;
        const CRecipeCatalogue& catalogue = m_frame;
        const int index = catalogue.GetVariantIndex();
        int recipeIndex = 0;
        int variantIndex = 0;
        if (index < 0 || !catalogue.FindVariant(index, recipeIndex, variantIndex) ||
            recipeIndex >= catalogue.GetRecipeCount())
            return FALSE;
        recipe = catalogue.GetRecipeName(recipeIndex);
        variant = catalogue.GetVariantName(index);
        return TRUE;
    }

private:
    CMainFrame& m_frame;
    std::function<CKorvolibDoc*()> m_document;
};
} // namespace

void CMainFrame::InstallDayFileRecorder()
{
    m_dayFileDocument = std::make_unique<CRunDocumentForDayFile>(*this, [this] { return GetRunDocument(); });
    // The day files' folder is the one the run cycle names them in.
    const auto folder = [this] { return DayFileFolder(); };
    DayFileEnvironment environment;
    environment.variables = [this] {
        std::vector<CPMaker*> list;
        if (CKorvolibDoc* document = GetRunDocument())
        {
            const CPSortObArray& variables = document->Content().m_allVariables;
            for (int i = 0; i < variables.GetSize(); ++i)
                list.push_back(variables.GetVariable(i));
        }
        return list;
    };
    environment.definitions = [this] {
        std::vector<CErrorMessage*> list;
        if (CKorvolibDoc* document = GetRunDocument())
        {
            const CObArray& events = document->Content().m_events;
            for (int i = 0; i < events.GetSize(); ++i)
                list.push_back(static_cast<CErrorMessage*>(events.GetAt(i)));
        }
        return list;
    };
    environment.groupCount = [this] {
        CKorvolibDoc* document = GetRunDocument();
        return document && document->Content().m_archive.WideValueTables
                   ? document->Content().m_archive.GetValueTableCount()
                   : 0;
    };
    environment.recordOptions = [this] {
        CKorvolibDoc* document = GetRunDocument();
        return document ? ArchiveRecordOptionsFromSettings(document->Content().m_archive)
                        : ArchiveRecordOptions();
    };
    environment.programFolder = [this] { return m_exeFile; };
    environment.archiveFolder = folder;
    environment.deleteOldFiles = [this] { return m_oldDayFileOptions[0] != 0 ? TRUE : FALSE; };
    environment.keepDays = [this] { return static_cast<int>(m_oldDayFileOptions[1]); };
    environment.printRequest = [this, folder] {
        AutoPrintRequest request;
        request.archiveFolder = folder();
        request.group = m_reportText;
        if (CKorvolibDoc* document = GetRunDocument())
        {
            request.reportDocument = document->Content().m_reportPath;
            const CString path = document->GetPathName();
            const std::size_t slash = path.View().rfind('\\');
            request.projectFolder =
                slash != std::string_view::npos ? path.Left(static_cast<int>(slash)) : CString();
        }
        return request;
    };
    environment.printPending = [this]() -> BOOL& { return m_autoPrintPending; };
    environment.saveSettings = [this] { SaveCofFile(FALSE); };
    environment.document = m_dayFileDocument.get();
    m_dayFileRecorder = std::make_unique<CArchiveDayFileRecorder>(std::move(environment));
    m_dayFileRecorder->GetDayFile().Records().m_cyclesInSecondSource = [this] {
        return static_cast<WORD>(m_cyclesInSecond);
    };
    // A recorder installed before the frame (a test's) stays; only the do-nothing default
    // gives way.
    if (typeid(*CSeam<DayFileRecorder>::Get()) == typeid(DayFileRecorder))
        CSeam<DayFileRecorder>::Install(m_dayFileRecorder.get());
}

void CMainFrame::OnOperatorText()
{
    if (!IsCommandAllowed(ID_OPERATOR_TEXT))
        return;
    CArchTextDlg dialog(this);
    if (dialog.DoModal() != IDOK || dialog.m_strResult.IsEmpty())
        return;
    // The day file takes the text whatever the event options say; the event line follows them
    // and carries the run cycle's second, as the day file's record does.
    CSeam<DayFileRecorder>::Get()->RecordOperatorText(dialog.m_strResult);
    AddOperatorTextLine(dialog.m_strResult, static_cast<LONGLONG>(m_runSecond));
}

void CMainFrame::ExchangeArchiveSwitches(BOOL loading)
{
    LONG& dayFile = CMainFrameState::m_longOptions[3];
    LONG& database = CMainFrameState::m_longOptions[0];
    LONG& secondArchiving = CMainFrameState::m_longOptions[2];
    // The run's disk thresholds (the first two in the warning words, the rest in long options
    // 4 to 6), the data file period in seconds (long option 7) and the page window maximum.
    LONG* const longThresholds = &CMainFrameState::m_longOptions[4];
    LONG& dataFilePeriod = CMainFrameState::m_longOptions[7];
    WORD& maxPageWindows = m_warningWindowOptions[2];
    if (loading)
    {
        m_dayFileOption = dayFile != 0;
        m_databaseOption = database != 0;
        m_fileArchiveOption = secondArchiving != 0;
        for (int i = 0; i < 2; ++i)
            m_eventArchiveOptions[i] = m_archiveOptions[i] != 0;
        for (int i = 0; i < 2; ++i)
            m_diskThreshold[i] = m_warningWindowOptions[i];
        for (int i = 0; i < 3; ++i)
            m_diskThreshold[2 + i] = static_cast<DWORD>(std::max<LONG>(longThresholds[i], 0));
        m_dataFilePeriod = static_cast<DWORD>(std::max<LONG>(dataFilePeriod, 0));
        m_maxPageWindows = std::clamp<DWORD>(maxPageWindows, 1, 8);
        ApplyProjectFileOptions();
        return;
    }
    dayFile = m_dayFileOption ? 1 : 0;
    database = m_databaseOption ? 1 : 0;
    secondArchiving = m_fileArchiveOption ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        m_archiveOptions[i] = m_eventArchiveOptions[i] ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        m_warningWindowOptions[i] = static_cast<WORD>(std::min<DWORD>(m_diskThreshold[i], 0xFFFF));
    for (int i = 0; i < 3; ++i)
        longThresholds[i] = static_cast<LONG>(std::min<DWORD>(m_diskThreshold[2 + i], 0x7FFFFFFF));
    dataFilePeriod = static_cast<LONG>(std::min<DWORD>(m_dataFilePeriod, 0x7FFFFFFF));
    maxPageWindows = static_cast<WORD>(m_maxPageWindows);
}
