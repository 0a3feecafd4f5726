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
// Why another computer's OPC servers are not listed (the computer, the system's reason).
#define IDS_BROWSE_REMOTE_UNREACHED 1316

// The data server list dialog: the list of servers, the kind buttons, the number of variants,
// the variant shown with its spin and go button, the data server's six attributes, the
// variant's fields and connection buttons, the editing and browse buttons and the label of the
// program file (the CLSID for an OPC server). The labels' texts are fields of strings (field 1
// for an OPC server); then the file dialog's title and filter, the line of an unnamed variant
// (server name, variant index) and the message of a list that could not be written.
#define IDD_SERVER_SETUP 226
#define IDC_SERVER_SETUP_LIST 1205
#define IDC_SERVER_KIND_BLOCK 427
#define IDC_SERVER_KIND_DDE 428
#define IDC_SERVER_KIND_OPC 429
#define IDC_SERVER_VARIANT_COUNT 3024
#define IDC_SERVER_VARIANT 3025
#define IDC_SERVER_VARIANT_SPIN 3026
#define IDC_SERVER_VARIANT_GO 1204
#define IDC_SERVER_STATION_ITEM 1210
#define IDC_SERVER_BLOCK_ITEM 1214
#define IDC_SERVER_VARIANT_NAME 534
#define IDC_SERVER_SERVER 1206
#define IDC_SERVER_PROGRAM 1207
#define IDC_SERVER_SHARE 1228
#define IDC_SERVER_TOPIC 1227
#define IDC_SERVER_NETWORK_ONLY 1234
#define IDC_SERVER_LOCAL_ONLY 1235
#define IDC_SERVER_ANY_CONNECTION 1236
#define IDC_SERVER_ADD 2106
#define IDC_SERVER_DELETE 2108
#define IDC_SERVER_RENAME 2222
#define IDC_SERVER_BROWSE 194
#define IDC_SERVER_PROGRAM_LABEL 1209
#define IDS_SERVER_PROGRAM_LABELS 10165
#define IDS_SERVER_PROGRAM_TITLE 10166
#define IDS_SERVER_BROWSE_LABELS 20305
#define IDS_SERVER_PROGRAM_FILTER 30350
#define IDS_SERVER_VARIANT_UNNAMED 30599
#define IDS_SERVER_LIST_NOT_SAVED 30654

// ---- the OPC item browse dialog
#define IDD_OPC_ITEM_BROWSE 4010
#define IDC_OPC_ITEM_PICKED 3047
#define IDC_OPC_ITEM_TREE 3048
#define IDC_OPC_ITEM_ADD 4078
#define IDC_OPC_ITEM_REMOVE 4079
