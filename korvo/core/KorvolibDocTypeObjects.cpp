// The project's named-object registries: pages, event definitions, process variables,
// scripts and groups of objects by name, as the configuration database knows them.
#include "korvo/core/KorvolibDoc.h"

void CKorvolibDoc::ClearTypeObjects()
{
    CProjectContent& c = *m_content;
    CProjectContent::DeleteObjects(c.m_registryT);
    CProjectContent::DeleteObjects(c.m_registryE);
    CProjectContent::DeleteObjects(c.m_registryM);
    CProjectContent::DeleteObjects(c.m_registryS);
    CProjectContent::DeleteObjects(c.m_registryG);
    c.m_namedList1.RemoveAll();
    c.m_namedList2.RemoveAll();
}

const CRuntimeClass* CKorvolibDoc::GetTypeObjectClass()
{
    const CRuntimeClass* typeObject = CRuntimeClass::FromName("CTypeObject");
    return typeObject ? typeObject : RUNTIME_CLASS(CObject);
}

const CRuntimeClass* CKorvolibDoc::GetAssignmentClass(bool applications)
{
    const CRuntimeClass* assignment = CRuntimeClass::FromName(applications ? "CDbsAppConfProp" : "CDbsConfObject");
    return assignment ? assignment : RUNTIME_CLASS(CObject);
}
