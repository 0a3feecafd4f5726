// CDocumentAssignProject: the project document as the assignment dialog sees it (its
// registry, stations, pages, event definitions, script text and database link), and the write
// of a per-computer project: the document's content is replaced by the selection for one save
// and put back afterwards, whatever the save did.
#pragma once

#include "korvo/repository/ConfAssignProject.h"

class CKorvolibDoc;

class CDocumentAssignProject : public ConfAssignProject
{
public:
    explicit CDocumentAssignProject(CKorvolibDoc& document) : m_document(document) {}

    CMapStringToOb& Registry(BYTE type) override;
    CObArray& GroupBin() override;
    CObArray& MathBin() override;
    CStringArray& ComputerNames() override;
    CMapStringToPtr& ComputerIds() override;
    CObArray& Applications() override;
    CObArray& Entries() override;
    void ClearTypeObjects() override;

    CObArray& Stations() override;
    const CObArray& Pages() override;
    const CObArray& Events() override;
    CString ScriptText() override;
    BOOL IsFromDatabase() override;
    // The gateway only while the project is bound to the configuration database: a gateway
    // made by a failed connection neither names the project nor grants rights.
    CConfDatabase* Gateway() override;
    CString PathName() override;

    // The project file is written with paths relative to its folder, so that the companion
    // files (project name + ".KSF", ".KDF", ".KRP" beside it) go with the folder.
    BOOL WriteSelection(ConfAssignSelection& selection, const CString& path) override;

private:
    CKorvolibDoc& m_document;
};
