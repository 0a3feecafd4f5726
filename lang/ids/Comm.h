// The language library's ids of communication: DDE and OPC clients and servers and their dialogs.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once

// The OPC server of process variables: its vendor text (GetStatus), its ProgID (the registry
// entries; other computers of a project reach the server by it) and its description.
#define IDS_OPC_SERVER_VENDOR 30606
#define IDS_OPC_SERVER_PROGID 30607
#define IDS_OPC_SERVER_DESCRIPTION 30608

// The server status dialog of run mode: its list of the stations' servers, the button that
// fills it again, the column titles (fields 0 to 5) followed by the kind names (field 6 plus
// the kind), separated by "|".
#define IDD_SERVER_STATUS 453
#define IDC_SERVER_STATUS_LIST 1204
#define IDC_SERVER_STATUS_REFRESH 3
#define IDS_SERVER_STATUS_FIELDS 10280

// The browse dialog of computers, network containers and OPC servers: its tree, the text of the
// selected node, the button that looks the selected node's children up again, the images of
// the node types, and the progress texts of a remote registry scan and of the first look-up.
#define IDD_ALL_BROWSE 4047
#define IDC_ALL_BROWSE_TREE 4046
#define IDC_ALL_BROWSE_TEXT 4048
#define IDC_ALL_BROWSE_REFRESH 3
#define IDB_NET_TREE 537
#define IDS_BROWSE_REMOTE_SCAN 1314
#define IDS_BROWSE_LOOKUP 1315
