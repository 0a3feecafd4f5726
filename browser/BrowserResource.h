// Resource identifiers of the OPC server browser library.
#pragma once

#define IDS_PROJNAME 100
#define IDR_OPCBROWSER 101
