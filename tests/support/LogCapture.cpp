/*
 * Points the process-wide log4z main logger, named "cp", at the TempDir m_dir and reads back
 * whatever files appear there. Start must run before the logging it should catch, because it sets
 * the path and name and then starts the shared manager. Text and Written walk the folder
 * afterwards, and Stop ends that same manager for the whole process.
 */
#include "LogCapture.h"

#include <filesystem>

#include "Log/log4z.h"

namespace sim {

void LogCapture::Start() const
{
    log4z::ILog4zManager* manager = log4z::ILog4zManager::getInstance();
    manager->setLoggerPath(log4z::LOG4Z_MAIN_LOGGER_ID, (m_dir.Path() + "/").c_str());
    manager->setLoggerName(log4z::LOG4Z_MAIN_LOGGER_ID, "cp");
    manager->start();
}

void LogCapture::Stop() const
{
    log4z::ILog4zManager::getInstance()->stop();
}

std::string LogCapture::Text() const
{
    std::string text;
    std::error_code ec;
    // A folder that cannot be opened, or an error partway through the walk, ends the loop with
    // whatever was gathered so far instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(m_dir.Path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) {
            text += ReadFile(it->path().string());
        }
    }
    return text;
}

bool LogCapture::Written() const
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(m_dir.Path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) {
            return true;
        }
    }
    return false;
}

} // namespace sim
