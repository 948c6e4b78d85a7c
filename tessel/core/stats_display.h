#pragma once

namespace tessel {

class Director;

// The director's frame statistics are drawn as label atlases, which are
// nodes of the scene module above the core. That module installs this
// display when it is linked in; without it no statistics are drawn.
class StatsDisplay {
public:
    virtual ~StatsDisplay() = default;

    // (Re)creates the lines when needed, updates them and visits them after
    // the scene.
    virtual void show(Director* director) = 0;
    // Lets the lines go.
    virtual void release(Director* director) = 0;

    // Not owned; null uninstalls.
    static void install(StatsDisplay* display);
    static StatsDisplay* get();
};

}  // namespace tessel
