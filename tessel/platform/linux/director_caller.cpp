/*
 * Holds the one shared DirectorCaller, created lazily. Because peekSharedDirectorCaller never
 * creates one, a loop that polls it ends once destroy has removed it.
 */
#include "tessel/platform/linux/director_caller.h"

#include "tessel/core/director.h"
#include "tessel/platform/linux/gl_view_impl.h"

namespace tessel {

namespace {
DirectorCaller* g_sharedDirectorCaller = nullptr;
}

DirectorCaller* DirectorCaller::sharedDirectorCaller() {
    if (!g_sharedDirectorCaller) g_sharedDirectorCaller = new DirectorCaller();
    return g_sharedDirectorCaller;
}

DirectorCaller* DirectorCaller::peekSharedDirectorCaller() { return g_sharedDirectorCaller; }

void DirectorCaller::destroy() {
    if (!g_sharedDirectorCaller) return;
    g_sharedDirectorCaller->stopMainLoop();
    delete g_sharedDirectorCaller;
    g_sharedDirectorCaller = nullptr;
}

void DirectorCaller::startMainLoop() {
    // Stopping first lets a running loop restart its clock with the new interval.
    stopMainLoop();
    _clock.start(_interval);
    _running = true;
}

void DirectorCaller::stopMainLoop() { _running = false; }

void DirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    _interval = static_cast<int>(seconds * 60.0);
    startMainLoop();
}

void DirectorCaller::doCaller() {
    Director* director = Director::getInstance();
    // Only a GLViewImpl has a context to make current. Any other view is driven without it.
    if (auto* view = dynamic_cast<GLViewImpl*>(director->getOpenGLView())) view->makeCurrent();
    director->mainLoop();
}

}  // namespace tessel
