/*
 * Opens the rate and more-games addresses through the platform application, returning false when
 * there is no application or it refuses the URL.
 */
#include "store_links.h"

#include "client_settings.h"

#include "tessel/platform/linux/application.h"

namespace {
bool open(const std::string& url) {
    tessel::Application* application = tessel::Application::getInstance();
    return application && application->openURL(url);
}
}  // namespace

namespace StoreLinks {
bool evaluate() { return open(ClientSettings::ratePageURL()); }
bool moregame() { return open(ClientSettings::moreGamesPageURL()); }
}  // namespace StoreLinks
