// The project document.
#include "korvo/core/KorvolibDoc.h"

// Lets the framework create the document through its run-time class.
IMPLEMENT_DYNCREATE(CKorvolibDoc, CDocument)

CKorvolibDoc::CKorvolibDoc() = default;

CKorvolibDoc::~CKorvolibDoc() = default;
