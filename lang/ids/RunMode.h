// The language library's ids of run mode: the run cycle, run start and stop. Only #define lines
// here, commented as lang/Resource.h says.
#pragma once

// Internal command: open the script editor at the first compile error.
#define ID_SCRIPT_ERROR_EDITOR 1199 // resources: none
// The steps of run start and stop in the program log, fields separated by '|': start, start
// refused, start cancelled, run mode on, stop, run mode off.
#define IDS_RUN_STEPS 30474
#define IDS_RUN_NO_DAY_FILE 30475
#define IDS_RUN_DISK_LOW_DAY_FILE_STOPPED 30478
// A station that cannot be used: %1 its communication system, %2 its name.
#define IDS_RUN_STATION_UNUSABLE 30018
// The progress text of run start.
#define IDS_RUN_STARTING 10156
// Variable reference errors: "Variable|: trigger variable not found|" and the reference names.
#define IDS_RUN_REFERENCE_ERRORS 10168
// Message definition errors: "Message definition variable |not found: ".
#define IDS_RUN_MESSAGE_VARIABLE_ERRORS 10169
#define IDS_RUN_REFERENCE_CYCLE 10257
