/*
 * Creates one analytics client on first use and holds it until destroyInstance; start only records
 * that it ran, keeps the two ids and writes a fixed log line.
 */
#include "analytics_client.h"

#include "tessel/core/log.h"

namespace {
AnalyticsClient* s_client = nullptr;
}  // namespace

AnalyticsClient* AnalyticsClient::getInstance() {
    if (!s_client) s_client = new AnalyticsClient();
    return s_client;
}

void AnalyticsClient::destroyInstance() {
    // After this the next getInstance builds a fresh, unstarted client, so ids given to the old
    // one are gone.
    delete s_client;
    s_client = nullptr;
}

void AnalyticsClient::start(const std::string& appId, const std::string& channelId) {
    _started = true;
    _appId = appId;
    _channelId = channelId;
    tessel::log("analytics client started");
}
