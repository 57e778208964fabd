// What the reading screens take from the application object: its download manager and its reader font size.
// The program sets them at start; without them no download is pending and the font size is the screens' own.
#pragma once

class CDownloadManager;

struct ReaderHost {
  CDownloadManager* (*downloadManager)() = nullptr;
  int* fontSize = nullptr;
};

void SetReaderHost(const ReaderHost& host);
CDownloadManager* ReaderDownloadManager();
// The reader font size, 0 (smallest) to 4 (largest).
int& ReaderFontSize();
