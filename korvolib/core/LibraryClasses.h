// The stored classes of the library manager, registered by name at start: its groups and items
// and the graphic object classes in their library form.
#pragma once

void RegisterLibraryClasses();
