// Handing an interface from one thread to another: the giving thread marshals it into a stream,
// the receiving thread takes it out in its own apartment (the object itself when it lives
// there, a proxy otherwise). A stream released without being taken gives the reference back.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/GlobalStream.h"

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream);
// Releases the stream in every case.
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object);
