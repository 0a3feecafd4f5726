// CDialogPrn: a dialog that prints its contents the way a view prints: the print command asks
// for the printer, margins and orientation (CPrintDialogEx), then sends the pages with a status
// dialog that can cancel the job. A printable dialog supplies OnPrint and, where it knows its
// page count, sets it in OnPreparePrinting or OnBeginPrinting; without one it prints one page.
#pragma once

#include "platform/ui/Dialog.h"

class CDC;
struct CPrintInfo;

class CDialogPrn : public CDialog
{
public:
    explicit CDialogPrn(UINT templateId, CWnd* parent = nullptr);

    // The print command.
    void OnFilePrint();
    // The print dialog step, for OnPreparePrinting; FALSE when the user cancelled or no printer
    // context could be made.
    BOOL DoPreparePrinting(CPrintInfo* info);

    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // Printing goes on while the last page is known, or for the first page only.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo* info) = 0;
};
