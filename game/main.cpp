// The flood game's entry point. The one application object lives for the
// whole program; the platform layer runs it with the command line's options
// (window or headless, device profile, frame count, screenshot), with the
// controller that starts the outside clients and the banner around the view.
#include "app_controller.h"
#include "app_delegate.h"
#include "sound_manager.h"

#include "tessel/audio/simple_audio_engine_platform.h"

namespace {
AppDelegate application;
}

int main(int argc, char** argv) {
    AppController controller;
    const int status = application.run(argc, argv, &controller);
    // The sound device is closed, not left to the process's end.
    SoundManager::destroyInstance();
    tessel::SimpleAudioEngine::end();
    return status;
}
