// The page editor's undo records and the drawing order of the selection. The editing handlers
// call these where a change begins; until the undo list and the order commands are built the
// calls change nothing.
#include "korvo/screens/KorvolibView.h"

void CKorvolibView::RecordMove() {}

void CKorvolibView::RecordDelete() {}

void CKorvolibView::RecordAdd(int) {}

void CKorvolibView::RecordSwap(int, int) {}

void CKorvolibView::ChangeOrder(BOOL, BOOL) {}
