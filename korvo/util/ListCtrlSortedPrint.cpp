// CListCtrlSorted: printing.
#include "korvo/util/ListCtrlSorted.h"

void CListCtrlSorted::PrintList(CDC*, CPrintInfo*) {}
void CListCtrlSorted::PrintListPage(CDC*, CPrintInfo*) {}
void CListCtrlSorted::PrintPageFooter(CDC*, CPrintInfo*) {}
void CListCtrlSorted::PrintHeaderRow(CDC*, CHeaderCtrl*) {}
void CListCtrlSorted::PrintRow(CDC*, int) {}
