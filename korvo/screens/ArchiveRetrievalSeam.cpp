// The slot of the archive retrieval's side.
#include "korvo/screens/ArchiveRetrievalSeam.h"

template <> CSeam<ArchiveRetrievalSeam>::Slot CSeam<ArchiveRetrievalSeam>::s_slot{};
