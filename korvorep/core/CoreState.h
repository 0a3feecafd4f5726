// The parts of the core's process-wide state that only the core itself reaches (the public
// ones are in ReportState.h and EvalState.h).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CKorvolibDoc;

// The document constructor makes itself current; its destructor gives the place up.
void SetCurrentReportDocument(CKorvolibDoc* document);
// The application's printer setup while there is no application object.
HGLOBAL& OwnPrinterDevMode();
HGLOBAL& OwnPrinterDevNames();

// The split the token reader continues.
struct TokenSplit
{
    CString& text;
    int& position;
};
TokenSplit GetTokenSplit();
