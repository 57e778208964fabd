// Hooks the channel screens into the headline list: its Change Category and Channel Properties commands.
#pragma once

void InstallHeadlineListHooks();
