// Little CMS reports its own errors through a process-wide handler; this
// sends them to the filter's log, never to standard error.
#ifndef TARVO_RIBBON_CMSLOG_H
#define TARVO_RIBBON_CMSLOG_H

// Installs the handler (once; later calls do nothing).
void RouteCmsMessagesToLog();

#endif
