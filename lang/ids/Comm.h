// The language library's ids of communication: DDE and OPC clients and servers and their dialogs.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once

// The OPC server of process variables: its vendor text (GetStatus), its ProgID (the registry
// entries; other computers of a project reach the server by it) and its description.
#define IDS_OPC_SERVER_VENDOR 30606
#define IDS_OPC_SERVER_PROGID 30607
#define IDS_OPC_SERVER_DESCRIPTION 30608
