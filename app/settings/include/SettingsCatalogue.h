// Every persistent setting of the programs: its section, name and type. Defaults are not kept here: each reading
// site names its own, and reads the value at the moment it needs it.
#pragma once

#include <cstddef>

#include "WinTypes.h"

// Sections of the main program's profile (HKEY_CURRENT_USER "Software\Ketterby\Tarvel Touch").
extern const WCHAR kSectionSettings[];
extern const WCHAR kSectionPellum[];

// Section "Settings".
extern const WCHAR kSettingAutoUpdateMode[];
extern const WCHAR kSettingAutoUpdateTimeNum[];
extern const WCHAR kSettingAutoUpdateTimeUnit[];
extern const WCHAR kSettingAutoUpdateScheduleHour[];
extern const WCHAR kSettingAutoUpdateScheduleMinute[];
extern const WCHAR kSettingAutoUpdateScheduleSecond[];
extern const WCHAR kSettingLastUpdateTime[];
extern const WCHAR kSettingArticlesNumber[];
extern const WCHAR kSettingArticlesNumberSet[];
extern const WCHAR kSettingPellumNumber[];
extern const WCHAR kSettingDownloadImage[];
extern const WCHAR kSettingDownloadFulltext[];
extern const WCHAR kSettingFullScreenReading[];
extern const WCHAR kSettingHtmlFontSize[];
extern const WCHAR kSettingUseNetAgency[];
extern const WCHAR kSettingNetAgencyIP[];
extern const WCHAR kSettingUseFreeConnections[];
extern const WCHAR kSettingPellumLog[];
extern const WCHAR kSettingEmailAccount[];
extern const WCHAR kSettingUseStorageCard[];
extern const WCHAR kSettingStorageCardNo[];
extern const WCHAR kSettingStorageCardName[];
extern const WCHAR kSettingStorage[];
extern const WCHAR kSettingDefaultCategory[];
extern const WCHAR kSettingLanguage[];
extern const WCHAR kSettingRoot[];
extern const WCHAR kSettingSupportWebsite[];
// The catalogue base the download dialog falls back to when the first step fails from SupportWebsite.
extern const WCHAR kSettingSecondSupportWebsite[];

// Section "Pellum" (the Google Reader account).
extern const WCHAR kPellumUsername[];
extern const WCHAR kPellumPassword[];  // only through PellumPassword.h
extern const WCHAR kPellumLabel[];
extern const WCHAR kPellumSync[];

enum SettingType { SettingDword, SettingText };

struct SettingEntry {
  const WCHAR* section;
  const WCHAR* name;
  SettingType type;
};

// The whole catalogue.
const SettingEntry* SettingsCatalogue(size_t* count);
// The entry of a value (names compare without regard to case), or null.
const SettingEntry* FindSetting(const WCHAR* section, const WCHAR* name);
