// Inside the message loop: the toolkit's application object of the program and the
// set-up and tear-down of the user-interface thread around it. Only the user-interface
// layer includes this header.
#pragma once

namespace korvo::ui
{
// Sets QT_NO_GLIB, creates the toolkit's application on the calling thread, resets the
// numeric locale and installs the queue hooks and the clock listener. False when a toolkit
// application exists already.
bool CreateUiApplication(int& argc, char** argv);
// Destroys the windows still alive and the toolkit's application.
void DestroyUiApplication();
} // namespace korvo::ui
