// The game-analytics client's local stand-in. Linux has no analytics
// service: the client is started at launch as on a device, keeps what it was
// given and sends nothing anywhere.
#pragma once

#include <string>

class AnalyticsClient {
public:
    static AnalyticsClient* getInstance();
    static void destroyInstance();

    // At launch, before the view (the id is kept, never logged).
    void start(const std::string& appId, const std::string& channelId);
    bool isStarted() const { return _started; }
    const std::string& getAppId() const { return _appId; }
    const std::string& getChannelId() const { return _channelId; }

private:
    AnalyticsClient() = default;

    bool _started = false;
    std::string _appId;
    std::string _channelId;
};
