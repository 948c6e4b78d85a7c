// The flood game's entry point. The one application object lives for the
// whole program; the platform layer runs it with the command line's options
// (window or headless, device profile, frame count, screenshot).
#include "app_delegate.h"
#include "sound_manager.h"

#include "tessel/audio/simple_audio_engine_platform.h"

namespace {

AppDelegate application;

// The platform's run with the command line where it reads one; otherwise
// its plain run, which draws off screen at the pad's size.
template <class App>
auto runApplication(App& app, int argc, char** argv, int) -> decltype(app.run(argc, argv)) {
    return app.run(argc, argv);
}
template <class App>
int runApplication(App& app, int, char**, long) {
    return app.run();
}

}  // namespace

int main(int argc, char** argv) {
    const int status = runApplication(application, argc, argv, 0);
    // The sound device is closed, not left to the process's end.
    SoundManager::destroyInstance();
    tessel::SimpleAudioEngine::end();
    return status;
}
