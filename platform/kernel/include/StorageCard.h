// Storage cards: the mounted removable media (/media/$USER/*, /run/media/$USER/*), or instead the folders the
// environment variable TARVEL_STORAGE_CARDS lists (colon-separated). A card's name is its mount folder as a phone
// path without the leading "\", so "\" + name is the card's root.
#pragma once

#include "Files.h"
#include "WinTypes.h"

// Entries are FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY with the card's name; by name. The handle is
// closed with FindClose. INVALID_HANDLE_VALUE (ERROR_NO_MORE_FILES) when there is no card.
HANDLE FindFirstFlashCard(LPWIN32_FIND_DATA data);
BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATA data);

// True when name (a leading "\" allowed) is the name of a present card, compared without regard to case.
bool IsStorageCardName(const WCHAR* name);
