// Binding of the fields that watch two variables. The base binds only the first variable by its
// name and archive; the second is bound by the same code, so both follow one set of rules.
#pragma once

#include "korvorep/core/KisRect.h"

// Binds the field's first variable as the base does, then its second into `second`. A binding that
// throws leaves the names, archives and first variable as they were.
void AttachBothVariablesById(CKisRect& field, CPMaker*& second, CPMakerIdMap& variables,
                             const CPMakerConfMap& configured);
void AttachBothVariablesQueued(CKisRect& field, CPMaker*& second, CPMakerNameMap& variables,
                               const CPMakerConfMap& configured, CPMakerReadList& readList);
