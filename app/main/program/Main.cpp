// The main program Tarvel.
#include "CTarvelApp.h"
#include "TarvelMain.h"

CTarvelApp theApp;

int main(int argc, char** argv) { return TarvelMain(argc, argv); }
