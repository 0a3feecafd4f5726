// "OLE32.DLL": the system's component library as a module that code loads by name and looks
// its entry points up in (CoInitializeEx, CoCreateInstanceEx, CoInitializeSecurity and the
// other Co* calls of this layer). A program installs it at start; until then loading the name
// fails as on a system without the library.
#pragma once

void InstallOle32Module();
void RemoveOle32Module();
