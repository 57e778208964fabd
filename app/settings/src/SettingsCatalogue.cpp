/*
 * Defines the names of the persistent settings once and lists them in a constant table with their
 * section and type. FindSetting searches that table and SettingsCatalogue hands it out whole;
 * neither reads or writes a stored value.
 */
#include "SettingsCatalogue.h"

#include "WideString.h"

// Namespace constants are private to their source file by default; the extern declarations in the
// included header are what let other files link to these.
const WCHAR kSectionSettings[] = u"Settings";
const WCHAR kSectionPellum[] = u"Pellum";

// These strings are the value names in the registry. Changing one makes values already saved under
// the old name unreachable, and readers would then get their defaults.
const WCHAR kSettingAutoUpdateMode[] = u"AutoUpdateMode";
const WCHAR kSettingAutoUpdateTimeNum[] = u"AutoUpdateTimeNum";
const WCHAR kSettingAutoUpdateTimeUnit[] = u"AutoUpdateTimeUnit";
const WCHAR kSettingAutoUpdateScheduleHour[] = u"AutoUpdateScheduleHour";
const WCHAR kSettingAutoUpdateScheduleMinute[] = u"AutoUpdateScheduleMinute";
const WCHAR kSettingAutoUpdateScheduleSecond[] = u"AutoUpdateScheduleSecond";
const WCHAR kSettingLastUpdateTime[] = u"LastUpdateTime";
const WCHAR kSettingArticlesNumber[] = u"ArticlesNumber";
const WCHAR kSettingArticlesNumberSet[] = u"ArticlesNumberSet";
const WCHAR kSettingPellumNumber[] = u"PellumNumber";
const WCHAR kSettingDownloadImage[] = u"DownloadImage";
const WCHAR kSettingDownloadFulltext[] = u"DownloadFulltext";
const WCHAR kSettingFullScreenReading[] = u"FullScreenReading";
const WCHAR kSettingHtmlFontSize[] = u"HtmlFontSize";
const WCHAR kSettingUseNetAgency[] = u"UseNetAgency";
const WCHAR kSettingNetAgencyIP[] = u"NetAgencyIP";
const WCHAR kSettingUseFreeConnections[] = u"UseFreeConnections";
const WCHAR kSettingPellumLog[] = u"PellumLog";
// With the value "sms" the article mail carries the link in its subject as well.
const WCHAR kSettingEmailAccount[] = u"EmailAccount";
const WCHAR kSettingUseStorageCard[] = u"UseStorageCard";
const WCHAR kSettingStorageCardNo[] = u"StorageCardNo";
const WCHAR kSettingStorageCardName[] = u"StorageCardName";
const WCHAR kSettingStorage[] = u"Storage";
const WCHAR kSettingDefaultCategory[] = u"DefaultCategory";
const WCHAR kSettingLanguage[] = u"Language";
const WCHAR kSettingRoot[] = u"Root";
const WCHAR kSettingSupportWebsite[] = u"SupportWebsite";
const WCHAR kSettingSecondSupportWebsite[] = u"SecondSupportWebsite";

const WCHAR kPellumUsername[] = u"Username";
// What is stored under this name is the protected form, so reading it straight from the profile
// does not give a usable password.
const WCHAR kPellumPassword[] = u"Password";
const WCHAR kPellumLabel[] = u"Label";
const WCHAR kPellumSync[] = u"Sync";

namespace {

// A new setting needs its constant above, its declaration in the header and a row here; without
// the row FindSetting returns null for it. The rows hold only addresses of constants, so the table
// is ready before any code runs.
const SettingEntry kCatalogue[] = {
    {kSectionSettings, kSettingAutoUpdateMode, SettingDword},
    {kSectionSettings, kSettingAutoUpdateTimeNum, SettingDword},
    {kSectionSettings, kSettingAutoUpdateTimeUnit, SettingDword},
    {kSectionSettings, kSettingAutoUpdateScheduleHour, SettingDword},
    {kSectionSettings, kSettingAutoUpdateScheduleMinute, SettingDword},
    {kSectionSettings, kSettingAutoUpdateScheduleSecond, SettingDword},
    {kSectionSettings, kSettingLastUpdateTime, SettingText},
    {kSectionSettings, kSettingArticlesNumber, SettingDword},
    {kSectionSettings, kSettingArticlesNumberSet, SettingDword},
    {kSectionSettings, kSettingPellumNumber, SettingDword},
    {kSectionSettings, kSettingDownloadImage, SettingDword},
    {kSectionSettings, kSettingDownloadFulltext, SettingDword},
    {kSectionSettings, kSettingFullScreenReading, SettingDword},
    {kSectionSettings, kSettingHtmlFontSize, SettingDword},
    {kSectionSettings, kSettingUseNetAgency, SettingDword},
    {kSectionSettings, kSettingNetAgencyIP, SettingText},
    {kSectionSettings, kSettingUseFreeConnections, SettingDword},
    {kSectionSettings, kSettingPellumLog, SettingDword},
    {kSectionSettings, kSettingEmailAccount, SettingText},
    {kSectionSettings, kSettingUseStorageCard, SettingDword},
    {kSectionSettings, kSettingStorageCardNo, SettingDword},
    {kSectionSettings, kSettingStorageCardName, SettingText},
    {kSectionSettings, kSettingStorage, SettingText},
    {kSectionSettings, kSettingDefaultCategory, SettingText},
    {kSectionSettings, kSettingLanguage, SettingText},
    {kSectionSettings, kSettingRoot, SettingText},
    {kSectionSettings, kSettingSupportWebsite, SettingText},
    {kSectionSettings, kSettingSecondSupportWebsite, SettingText},
    {kSectionPellum, kPellumUsername, SettingText},
    {kSectionPellum, kPellumPassword, SettingText},
    {kSectionPellum, kPellumLabel, SettingText},
    {kSectionPellum, kPellumSync, SettingDword},
};

}  // namespace

// The count may be null when the caller doesn't want it. The table is static: the pointer stays
// valid for the whole run and must not be freed.
const SettingEntry* SettingsCatalogue(size_t* count) {
  if (count) *count = sizeof kCatalogue / sizeof kCatalogue[0];
  return kCatalogue;
}

const SettingEntry* FindSetting(const WCHAR* section, const WCHAR* name) {
  if (!section || !name) return nullptr;
  // Section and name must both match, so "settings" with "LANGUAGE" finds the Language row, while
  // "Pellum" with "Language" finds nothing. The search is linear over a few dozen rows.
  for (const SettingEntry& entry : kCatalogue)
    if (_wcsicmp(entry.section, section) == 0 && _wcsicmp(entry.name, name) == 0) return &entry;
  return nullptr;
}
