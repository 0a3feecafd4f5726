// The language library's ids of communication: DDE and OPC clients and servers and their dialogs.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once
