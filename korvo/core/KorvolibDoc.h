// CKorvolibDoc: the project document. For now only the class library's document behaviour,
// so that the program can create, open and close projects through its template.
#pragma once

#include "platform/ui/Document.h"

class CKorvolibDoc : public CDocument
{
    DECLARE_DYNCREATE(CKorvolibDoc)
public:
    CKorvolibDoc();
    ~CKorvolibDoc() override;
};
