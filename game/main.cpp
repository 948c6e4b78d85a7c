// The flood game's entry point. Until the game's scenes exist it starts the
// engine core, reports itself and exits cleanly.
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/log.h"

int main() {
    tessel::log("flood: engine core started; the game itself is not built yet");
    tessel::AutoreleasePoolStack::destroyInstance();
    return 0;
}
