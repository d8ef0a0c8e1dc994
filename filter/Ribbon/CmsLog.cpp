/*
 * On its first call only, installs a Little CMS error handler that writes each message to the
 * debug log.
 */
#include "Ribbon/CmsLog.h"

#include <lcms2.h>

#include "Log/log4z.h"

namespace {

void LogCmsMessage(cmsContext, cmsUInt32Number, const char* text)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "lcms: %s", text ? text : "");
}

} // namespace

void RouteCmsMessagesToLog()
{
    static const bool s_installed = [] {
        cmsSetLogErrorHandler(LogCmsMessage);
        return true;
    }();
    (void)s_installed;
}
