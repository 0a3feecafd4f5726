// The graphic library manager: the application object and the program entry.
#include "korvolib/shell/LibraryApp.h"

int main(int argc, char** argv)
{
    CLibraryApp app;
    return AfxWinMain(argc, argv);
}
