// The main program Tarvel.
#include "CTarvelApp.h"
#include "ReadingScreens.h"
#include "TarvelMain.h"

CTarvelApp theApp;

int main(int argc, char** argv) {
  InstallReadingScreens();
  return TarvelMain(argc, argv);
}
