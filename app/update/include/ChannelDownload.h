// One channel of an update: download, store, read state, pictures, full-text jobs, logo, site icon and counts.
#pragma once

#include <afx.h>

class CUpdateEngine;

// Update thread. 1 when the channel was stored or there was nothing to do; 0 when an error article was written, the
// feed was not stored, or the work was aborted.
int DoRssChannelDownload(CUpdateEngine* engine, CString feedUrl);

// "favicon.ico" at the root of the site of a channel link; empty for a link without "//".
CString SiteIconUrl(const CString& channelLink);
