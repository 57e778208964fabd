// The program's start: the application object, the command line, the screen and the message loop.
//
// Without a display (none set, or SDL cannot open it, and TARVEL_SCREEN not given) the program says so and runs
// headless; once its first screen is drawn and idle it writes that screen to a PNG, prints the file's path and
// ends. TARVEL_SCREENSHOT names the PNG (default "tarvel-first-screen.png" in the temporary folder) and asks for the
// same with any screen.
#pragma once

int TarvelMain(int argc, char** argv);
