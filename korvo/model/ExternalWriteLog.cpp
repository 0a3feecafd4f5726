// The process-wide log of other programs' writes.
#include "korvo/model/ExternalWriteLog.h"

template <> CSeam<ExternalWriteLog>::Slot CSeam<ExternalWriteLog>::s_slot{};
