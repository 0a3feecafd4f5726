/*
 * Defines the slot for the installed archive retrieval, empty at first.
 */
#include "korvo/objects/ArchiveRetrieval.h"

template <> CSeam<ArchiveRetrieval>::Slot CSeam<ArchiveRetrieval>::s_slot{};
