// The lines of network calls between installations (the port served, refused or missing keys,
// computers that do not answer) go to the program log, as those of network conversations do.
#pragma once

// Routes them there; the OPC client and the OPC server do when they start.
void RouteNetworkComLog();
